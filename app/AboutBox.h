#pragma once

#include <QDialog>

namespace tavix {

// "About Tavix": a fixed box with the program's picture, its version and an OK button.
class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);
};

}  // namespace tavix
