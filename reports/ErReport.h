#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "reports/EntityReport.h"

class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLayout;
class QPushButton;
class QRadioButton;

namespace tavix {

class TDiagram;

// The entity report options. Created once, so the choices stay as the user left them.
class TReportDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TReportDlg(QWidget* parent = nullptr);

  // The diagram to report on; set by the main window before each showing.
  void SetDiagram(const TDiagram* diagram) { diagram_ = diagram; }
  TEntityReportOptions Options() const;

  std::unique_ptr<QFileDialog> SaveDialog();
  // Asks for the file to write; an empty result writes nothing. Replaceable for tests.
  std::function<QString()> ChooseSaveFile;

  QCheckBox* TableNameCheckBox = nullptr;
  QCheckBox* EntityDescCheckBox = nullptr;
  QCheckBox* PrimaryKeyCheckBox = nullptr;
  QCheckBox* PKColNameCheckBox = nullptr;
  QCheckBox* PKNullCheckBox = nullptr;
  QCheckBox* PKDescCheckBox = nullptr;
  QCheckBox* AttributeCheckBox = nullptr;
  QCheckBox* AttrColNameCheckBox = nullptr;
  QCheckBox* AttrNullCheckBox = nullptr;
  QCheckBox* AttrDescCheckBox = nullptr;
  QCheckBox* RelationCheckBox = nullptr;
  QCheckBox* RelDescCheckBox = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  void PrimaryKeyCheckBoxClick();
  void AttributeCheckBoxClick();
  void RelationCheckBoxClick();
  void OKBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QGroupBox* BuildContent();
  QGroupBox* BuildFormat();
  QLayout* BuildButtons();

  const TDiagram* diagram_ = nullptr;
};

}  // namespace tavix
