#pragma once

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QTableWidget;

namespace tavix {

class TDomain;
class TDrawingSurface;
class TEntity;
class TGridEditDelegate;
class TLimitedMemo;
class TRelation;
class TTextLabel;

// The modeless objects editor: five pages, each showing one current object of its kind and
// writing every change back into the model at once. It owns nothing of the model; a current
// object is used only while the surface still lists it (checked before every read and
// write), so an object deleted from the diagram is never touched.
class TObjectEditor : public QWidget {
  Q_OBJECT

 public:
  enum TPage { pgEntities = 0, pgRelations = 1, pgTables = 2, pgDomains = 3, pgText = 4 };

  explicit TObjectEditor(QWidget* parent = nullptr);
  ~TObjectEditor() override;

  TDrawingSurface* Surface = nullptr;
  TDomain* CurrentDomain = nullptr;
  TEntity* CurrentEntity = nullptr;  // shared by the Entities and Tables pages
  TRelation* CurrentRelation = nullptr;
  TTextLabel* CurrentLabel = nullptr;
  // True only after the shown page was filled from a valid current object; the editor's own
  // filling of controls is never written back.
  bool PageLoaded = false;

  void ShowDomain(TDomain* domain);
  void ShowEntity(TEntity* entity);
  void ShowRelation(TRelation* relation);
  void ShowLabel(TTextLabel* label);
  void ShowPage(int index);
  void RefreshPage();
  int PageIndex() const;

  // The current objects, or nullptr when unset or no longer on the surface.
  TDomain* ValidDomain() const;
  TEntity* ValidEntity() const;
  TRelation* ValidRelation() const;
  TTextLabel* ValidLabel() const;

  // ---- handlers
  void TabSetClick(int index);

  void ComboBox1Change();
  void Memo1Change();
  void Memo2Change();
  void EntityDescChange();
  void EntityAttrDescChange();
  void ComboBox6Change();
  void FillAttributeList();
  void TableNameChange();

  void ComboBox4Change();
  void RelationTypeRadioGroupChange(int item);
  void RelatetoRadioGroupChange(int item);
  void RelationDescChange();

  void StringGrid1SetEditText(int column, int row, const QString& text);
  void ComboBox3Change();

  void ComboBox2Change();
  void DataTypeChange();
  void DomainRuleChange();
  void DomainDescChange();

  void ComboBox5Change();
  void TextDescChange();

  // ---- controls (named by their roles; tests drive them)
  QTabBar* TabSet = nullptr;
  QStackedWidget* Notebook = nullptr;

  QComboBox* ComboBox1 = nullptr;
  QLineEdit* TableName = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
  QPlainTextEdit* EntityDesc = nullptr;
  QWidget* Panel24 = nullptr;
  QComboBox* ComboBox6 = nullptr;
  QPlainTextEdit* EntityAttrDesc = nullptr;

  QComboBox* ComboBox4 = nullptr;
  QLineEdit* ParentEntity = nullptr;
  QLineEdit* ChildEntity = nullptr;
  QButtonGroup* RelationTypeRadioGroup = nullptr;
  QButtonGroup* RelateToRadioGroup = nullptr;
  QPlainTextEdit* RelationDesc = nullptr;

  QComboBox* ComboBox3 = nullptr;
  QTableWidget* StringGrid1 = nullptr;

  QComboBox* ComboBox2 = nullptr;
  QLineEdit* DataType = nullptr;
  TLimitedMemo* DomainRule = nullptr;
  QPlainTextEdit* DomainDesc = nullptr;

  QComboBox* ComboBox5 = nullptr;
  TLimitedMemo* TextDesc = nullptr;

 private:
  QWidget* BuildEntitiesPage();
  QWidget* BuildRelationsPage();
  QWidget* BuildTablesPage();
  QWidget* BuildDomainsPage();
  QWidget* BuildTextPage();

  void RefreshEntitiesPage();
  void RefreshRelationsPage();
  void RefreshTablesPage();
  void RefreshDomainsPage();
  void RefreshTextPage();

  void MemoChange(QPlainTextEdit* memo, bool isKey);
  void RepaintEntity(TEntity& entity);
  void LoadTableNames();
  void SetCell(int column, int row, const QString& text);
  void ClearGrid();

  TGridEditDelegate* grid_delegate_ = nullptr;
};

}  // namespace tavix
