#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "model/ChangeNotices.h"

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
// writing every change back into the model at once. It owns nothing of the model; it hears
// the surface's change notices and lets go of a current object as soon as it is about to be
// deleted, so a deleted object (or a new one at its address) is never touched.
class TObjectEditor : public QWidget {
  Q_OBJECT

 public:
  enum TPage { pgEntities = 0, pgRelations = 1, pgTables = 2, pgDomains = 3, pgText = 4 };

  explicit TObjectEditor(QWidget* parent = nullptr);
  ~TObjectEditor() override;

  TDrawingSurface* Surface() const { return surface_; }
  // Another surface than before lets go of every current object.
  void SetSurface(TDrawingSurface* surface);
  // Each is none, or an object of the surface that has not been deleted.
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

  // The current objects while a surface is set, else nullptr.
  TDomain* ValidDomain() const { return surface_ ? CurrentDomain : nullptr; }
  TEntity* ValidEntity() const { return surface_ ? CurrentEntity : nullptr; }
  TRelation* ValidRelation() const { return surface_ ? CurrentRelation : nullptr; }
  TTextLabel* ValidLabel() const { return surface_ ? CurrentLabel : nullptr; }

  // Ends an edit under way in a name box as Enter does: the main window's commands that
  // the editor shares (Ctrl+S) take a name still being typed.
  void EndNameEdit();

  // ---- handlers
  void TabSetClick(int index);

  // The name boxes: ...Change at the end of an edit (Enter, or the box losing the focus)
  // renames the page's object to a name no other object has, or shows the object of that
  // name and renames nothing; ...Select on a pick from the list shows the object picked.
  // Escape shows the page's object's name again.
  void ComboBox1Change();
  void ComboBox1Select();
  void Memo1Change();
  void Memo2Change();
  void EntityDescChange();
  void EntityAttrDescChange();
  void ComboBox6Change();
  void FillAttributeList();
  void TableNameChange();

  void ComboBox4Change();
  void ComboBox4Select();
  void RelationTypeRadioGroupChange(int item);
  void RelatetoRadioGroupChange(int item);
  void RelationDescChange();

  void StringGrid1SetEditText(int column, int row, const QString& text);
  void ComboBox3Change();
  void ComboBox3Select();

  void ComboBox2Change();
  void ComboBox2Select();
  void DataTypeChange();
  void DomainRuleChange();
  void DomainDescChange();

  void ComboBox5Change();
  void ComboBox5Select();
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

  // The fields of a page (all but its name box) take typing only while they edit an object.
  void EnableEntityFields(bool enabled);
  void EnableRelationFields(bool enabled);
  void EnableTableFields(bool enabled);
  void EnableDomainFields(bool enabled);
  void EnableTextFields(bool enabled);
  // The fields of a deleted current object: emptied and disabled.
  void EmptyEntityPages();
  void EmptyRelationPage();
  void EmptyDomainPage();
  void EmptyTextPage();
  void SurfaceChange(const TChangeNotice& notice);
  // Refreshes the entity and table pages once the event under way is done; with
  // `onlyIfStale`, only if the shown entity's attribute names are no longer those shown.
  void RefreshEntityPagesLater(bool onlyIfStale = false);
  // The shown entity's key and non-key attribute names, as the pages show them.
  void RecordShownNames(const TEntity& entity);
  bool ShownNamesStale() const;
  // Tells the surface's subscribers of an edit written into one of its objects.
  void Announce(const TChangeNotice& notice);

  void MemoChange(QPlainTextEdit* memo, bool isKey);
  void RepaintEntity(TEntity& entity);
  // The boxes that hold copies of the entity's key, down every chain of primary relations.
  void RepaintDependents(TEntity& entity);
  void LoadTableNames();
  void SetCell(int column, int row, const QString& text);
  void ClearGrid();
  // The column types of the foreign-key rows other than `editedRow`, from the model.
  void ShowCopiedTypes(const TEntity& entity, int editedRow);

  TGridEditDelegate* grid_delegate_ = nullptr;
  TDrawingSurface* surface_ = nullptr;
  bool refresh_pending_ = false;
  bool refresh_always_ = false;
  // What the entity pages were last filled with or last applied (keys, then a break, then
  // the other attributes): a row or memo line stands for the attribute at its place.
  std::vector<std::string> shown_names_;
  TChangeNotices::TSubscription notices_;
};

}  // namespace tavix
