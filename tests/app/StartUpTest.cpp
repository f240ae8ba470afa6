#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>

#include "app/AppForms.h"
#include "app/Sdimain.h"
#include "dbtools/DbWindowCommands.h"
#include "dbtools/DdlWindowCommands.h"
#include "dbtools/ErFilter.h"
#include "dbtools/Erbuild.h"
#include "dbtools/Ergen.h"
#include "editor/ObjEdit.h"
#include "reports/WindowCommands.h"

namespace tavix {
namespace {

// Start-up makes every form once, hidden, and the commands later find those same forms,
// so a dialog keeps the user's last choices from its first showing on.
TEST(StartUp, EveryFormIsMadeOnceAndTheCommandsUseIt) {
  TAppForms forms;
  forms.Create();
  QWidget& main = *forms.SDIAppForm;
  ASSERT_NE(forms.ObjectEditor, nullptr);
  ASSERT_NE(forms.AboutBox, nullptr);
  EXPECT_EQ(forms.ObjectEditor, &ObjectEditorOf(main));
  EXPECT_FALSE(forms.ObjectEditor->isVisible());
  struct Named {
    QDialog* form;
    const char* name;
  } reports[] = {{forms.SetupDlg, "SetupDlg"},
                 {forms.PrintDlg, "PrintDlg"},
                 {forms.ReportDlg, "ReportDlg"},
                 {forms.FindDlg, "FindDlg"},
                 {forms.ValidateDlg, "ValidateDlg"}};
  for (const auto& r : reports) {
    ASSERT_NE(r.form, nullptr) << r.name;
    EXPECT_EQ(r.form, &ReportFormOf(main, r.name)) << r.name;
    EXPECT_EQ(r.form->objectName(), r.name);
    EXPECT_FALSE(r.form->isVisible()) << r.name;
  }
  EXPECT_EQ(forms.FilterDlg, &FilterDialogOf(main));
  EXPECT_EQ(forms.BuildDlg, &BuildDialogOf(main));
  EXPECT_EQ(forms.GenDlg, &GenDialogOf(main));
  // No two forms are the same object.
  const QWidget* all[] = {forms.ObjectEditor, forms.SetupDlg,  forms.PrintDlg,
                          forms.ReportDlg,    forms.FilterDlg, forms.FindDlg,
                          forms.ValidateDlg,  forms.BuildDlg,  forms.GenDlg};
  for (std::size_t i = 0; i < std::size(all); ++i)
    for (std::size_t j = i + 1; j < std::size(all); ++j) EXPECT_NE(all[i], all[j]);
}

}  // namespace
}  // namespace tavix
