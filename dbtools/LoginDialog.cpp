/*
 * Asks for a user name and password in a modal dialog, whichever thread the request comes from.
 * Ask makes a new TLoginDlg for each question, fills in the database, the reason and the known
 * user, and copies the edits back on OK. A call from a worker thread is passed to the UI thread
 * first.
 */
#include "dbtools/LoginDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QVBoxLayout>

namespace tavix {

TLoginDlg::TLoginDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("LoginDlg");
  setWindowTitle("Tavix - Database Login");
  DatabaseLabel = new QLabel(this);
  ReasonLabel = new QLabel(this);
  ReasonLabel->setWordWrap(true);
  ReasonLabel->setVisible(false);
  UserNameEdit = new QLineEdit(this);
  UserNameEdit->setObjectName("UserNameEdit");
  PasswordEdit = new QLineEdit(this);
  PasswordEdit->setObjectName("PasswordEdit");
  PasswordEdit->setEchoMode(QLineEdit::Password);
  auto* form = new QFormLayout;
  form->addRow("Database:", DatabaseLabel);
  form->addRow("&User Name:", UserNameEdit);
  form->addRow("&Password:", PasswordEdit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ReasonLabel);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

bool TQtLoginPrompt::Ask(const std::string& database, const std::string& reason, std::string& user,
                         std::string& password) {
  // A database opened by work on a worker thread asks through the UI thread, and waits.
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
    bool ok = false;
    // The second Ask runs on the UI thread, so it skips this branch and shows the dialog. Blocking
    // keeps the captured references valid until it returns, but the UI thread must be processing
    // events or the worker waits forever.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ok = Ask(database, reason, user, password); },
        Qt::BlockingQueuedConnection);
    return ok;
  }
  TLoginDlg dlg(parent_);
  dlg.DatabaseLabel->setText(QString::fromStdString(database));
  dlg.ReasonLabel->setText(QString::fromStdString(reason));
  dlg.ReasonLabel->setVisible(!reason.empty());
  dlg.UserNameEdit->setText(QString::fromStdString(user));
  if (!user.empty()) dlg.PasswordEdit->setFocus();
  const bool ok = dlg.exec() == QDialog::Accepted;
  // Cancel leaves the caller's user and password as they were.
  if (ok) {
    user = dlg.UserNameEdit->text().toStdString();
    password = dlg.PasswordEdit->text().toStdString();
  }
  dlg.PasswordEdit->clear();
  return ok;
}

}  // namespace tavix
