#pragma once

#include <QDialog>
#include <string>

#include "dbtools/DbAccess.h"

class QLabel;
class QLineEdit;

namespace tavix {

// "Tavix - Database Login": user name and password for one database.
class TLoginDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TLoginDlg(QWidget* parent = nullptr);

  QLabel* DatabaseLabel;
  QLabel* ReasonLabel;
  QLineEdit* UserNameEdit;
  QLineEdit* PasswordEdit;
};

// Asks through TLoginDlg. The password leaves the dialog only into the caller's string,
// and the edit is emptied before the dialog goes.
class TQtLoginPrompt : public ILoginPrompt {
 public:
  explicit TQtLoginPrompt(QWidget* parent = nullptr) : parent_(parent) {}
  bool Ask(const std::string& database, const std::string& reason, std::string& user,
           std::string& password) override;

 private:
  QWidget* parent_;
};

}  // namespace tavix
