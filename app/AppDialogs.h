#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

class QWidget;
class QPrinter;

namespace tavix {

// The modal common dialogs of the main window. The window runs the Qt ones; tests put in
// scripted answers so that nothing blocks.
class IAppDialogs {
 public:
  virtual ~IAppDialogs() = default;
  // The chosen file name, or nothing when the user cancelled. `filter` is written as
  // "Description|pattern|Description|pattern...", the first entry preselected.
  virtual std::optional<std::string> OpenFileName(const std::string& title, const std::string& filter) = 0;
  virtual std::optional<std::string> SaveFileName(const std::string& title, const std::string& filter,
                                                  const std::string& preset) = 0;
  // The confirmed font, or nothing on Cancel.
  virtual std::optional<TFont> ChooseFont(const TFont& current) = 0;
  virtual void PrinterSetup() = 0;
  // One of `items` chosen in a list headed `label`, `preset` first shown; nothing on
  // Cancel. Dialogs that cannot ask answer Cancel.
  virtual std::optional<std::size_t> ChooseItem(const std::string& title, const std::string& label,
                                                const std::vector<std::string>& items, std::size_t preset) {
    (void)title, (void)label, (void)items, (void)preset;
    return std::nullopt;
  }
  // The printer Print Setup chose, which Print and the consistency report print on; null
  // when there is none (the commands then keep one of their own).
  virtual QPrinter* CurrentPrinter() { return nullptr; }
};

// The Qt common dialogs over a parent window. The printer is kept so the choices last for
// the run.
class TQtAppDialogs : public IAppDialogs {
 public:
  explicit TQtAppDialogs(QWidget* parent);
  ~TQtAppDialogs() override;
  TQtAppDialogs(const TQtAppDialogs&) = delete;
  TQtAppDialogs& operator=(const TQtAppDialogs&) = delete;

  std::optional<std::string> OpenFileName(const std::string& title, const std::string& filter) override;
  std::optional<std::string> SaveFileName(const std::string& title, const std::string& filter,
                                          const std::string& preset) override;
  std::optional<TFont> ChooseFont(const TFont& current) override;
  void PrinterSetup() override;
  std::optional<std::size_t> ChooseItem(const std::string& title, const std::string& label,
                                        const std::vector<std::string>& items, std::size_t preset) override;
  QPrinter* CurrentPrinter() override { return printer_; }

 private:
  QWidget* parent_;
  QPrinter* printer_;
};

// "A (*.A)|*.A|B (*.b)|*.b" as Qt writes it: "A (*.A *.a);;B (*.b)". Each pattern also
// matches in lower case; "*.*" becomes "*", every file.
std::string QtFilterOf(const std::string& filter);

}  // namespace tavix
