#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QGroupBox;

namespace tavix {

class TDirectoryListBox;
class TDriveComboBox;
class TDiagram;
class TFilterDlg;

// The build application dialog: options, destination folder and progress of building the
// data-entry application of the selected entities.
class TGenDlg : public QDialog {
  Q_OBJECT
 public:
  // `filter` is the objects filter dialog the main window shares between the build dialogs.
  explicit TGenDlg(TFilterDlg& filter, QWidget* parent = nullptr);

  void PrepareGenDlg(TDiagram& diagram);
  void UpdateFilterButton();
  void FilterButtonClick();
  void FormActivate();
  void OKBtnClick();

  std::vector<std::string> SelectedForms;

  QStackedWidget* Notebook1;
  QGroupBox* RadioGroup1;
  QRadioButton* MdiFrameButton;
  QRadioButton* NormalFrameButton;
  QGroupBox* RadioGroup2;
  QRadioButton* StandardButton;
  QRadioButton* GridButton;
  QLineEdit* Edit2;
  QLineEdit* Edit1;
  QComboBox* TargetServerComboBox;
  QPushButton* FilterButton;
  TDriveComboBox* DriveComboBox1;
  TDirectoryListBox* DirectoryListBox1;
  QPlainTextEdit* ProgressText;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  QWidget* OptionsPage();
  QWidget* DestinationPage();
  void Build();

  TFilterDlg& filter_;
  TDiagram* diagram_ = nullptr;
};

}  // namespace tavix
