// The Domains page (name, data type, validation rule and description of the current domain)
// and the Text page (name and displayed text of the current text label).
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "editor/LimitedMemo.h"
#include "editor/NameBox.h"
#include "editor/ObjEdit.h"
#include "editor/PageLayout.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

// A validation rule is one line of at most 254 characters; a text label shows at most 250.
constexpr int kRuleLength = 254;
constexpr int kLabelTextLength = 250;

// Label captions keep CR LF breaks; the memo works with LF.
QString CaptionToMemo(const std::string& caption) {
  // The pairs have to go first: with lone CRs replaced before them, the CR and the LF of a pair
  // would each give a break. "A\r\nB" becomes "A\nB", and the second replacement then meets only
  // CRs that stood alone.
  QString text = ToQ(caption);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

std::string MemoToCaption(QString text) {
  // Each break grows from one character to two here, so the text can get longer than the memo
  // allowed: 250 characters with 10 breaks among them become 260. The cut comes afterwards and so
  // measures the caption as it will be stored.
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return CutText(FromQ(text));
}

}  // namespace

QWidget* TObjectEditor::BuildDomainsPage() {
  auto* page = new QWidget;
  page->setWindowTitle(QStringLiteral("Domains"));
  auto* layout = PageColumnLayout(page);

  ComboBox2 = new QComboBox;
  SetUpNameBox(
      ComboBox2, 145, [this] { ComboBox2Change(); }, [this] { ComboBox2Select(); },
      [this] { ShowItemOf(ComboBox2, ValidDomain()); });
  DataType = new QLineEdit;
  DataType->setMaximumWidth(121);
  DataType->setMinimumWidth(100);
  DataType->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  layout->addWidget(TopBand({Caption("Domain Name"), ComboBox2, Caption("Data Type"), DataType}));

  // The memo takes no line breaks, which keeps the rule a single line. Wrapping at the widget's
  // width only spreads that line over several rows on screen and adds nothing to the text that
  // DomainRuleChange reads.
  DomainRule = new TLimitedMemo(kRuleLength, false);
  DomainRule->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  DomainRule->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  DomainRule->setTabChangesFocus(true);
  auto* left = new QVBoxLayout;
  left->setSpacing(2);
  left->addWidget(Caption("Validation Rule", Qt::AlignHCenter));
  left->addWidget(DomainRule, 1);

  DomainDesc = NewMemo(true);
  auto* right = new QVBoxLayout;
  right->setSpacing(2);
  right->addWidget(Caption("Description", Qt::AlignHCenter));
  right->addWidget(DomainDesc, 1);

  layout->addLayout(Columns(left, 185, kSideMargin, right), 1);

  // textChanged also fires when the program sets or clears a field, not just when the user types.
  // The handlers therefore test PageLoaded before they write to the domain.
  connect(DataType, &QLineEdit::textChanged, this, [this](const QString&) { DataTypeChange(); });
  connect(DomainRule, &QPlainTextEdit::textChanged, this, [this] { DomainRuleChange(); });
  connect(DomainDesc, &QPlainTextEdit::textChanged, this, [this] { DomainDescChange(); });
  return page;
}

QWidget* TObjectEditor::BuildTextPage() {
  auto* page = new QWidget;
  page->setWindowTitle(QStringLiteral("Text"));
  auto* layout = PageColumnLayout(page);

  ComboBox5 = new QComboBox;
  SetUpNameBox(
      ComboBox5, 145, [this] { ComboBox5Change(); }, [this] { ComboBox5Select(); },
      [this] { ShowItemOf(ComboBox5, ValidLabel()); });
  layout->addWidget(TopBand({Caption("Text Name"), ComboBox5}));

  TextDesc = new TLimitedMemo(kLabelTextLength, true);
  TextDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Without wrapping, each row of the memo is one line of the caption, so the breaks show as they
  // are stored.
  TextDesc->setLineWrapMode(QPlainTextEdit::NoWrap);
  TextDesc->setTabChangesFocus(true);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
  body->setSpacing(2);
  body->addWidget(Caption("Text Content", Qt::AlignHCenter));
  body->addWidget(TextDesc, 1);
  layout->addLayout(body, 1);

  connect(TextDesc, &QPlainTextEdit::textChanged, this, [this] { TextDescChange(); });
  return page;
}

void TObjectEditor::EnableDomainFields(bool enabled) {
  DataType->setEnabled(enabled);
  DomainRule->setEnabled(enabled);
  DomainDesc->setEnabled(enabled);
}

void TObjectEditor::EmptyDomainPage() {
  // Goes first: the clearing below fires the change handlers, which would otherwise write empty
  // texts into a domain that is still current. Other pages use the same flag, so it is lowered
  // only when this page is the selected one.
  if (PageIndex() == pgDomains) PageLoaded = false;
  EnableDomainFields(false);
  DomainRule->clear();
  DataType->clear();
  DomainDesc->clear();
  ComboBox2->setCurrentIndex(-1);
  ComboBox2->clearEditText();
}

void TObjectEditor::RefreshDomainsPage() {
  if (surface_) LoadNameBox(ComboBox2, surface_->Domains);
  const TDomain* domain = ValidDomain();
  EnableDomainFields(domain != nullptr);
  // Without a current domain the name list has been reloaded all the same, but the disabled fields
  // keep their contents and PageLoaded is not raised.
  if (!domain) return;
  SelectItemByText(ComboBox2, domain->Name());
  DomainRule->setPlainText(ToQ(domain->ValidationRule()));
  DomainDesc->setPlainText(LinesToQ(domain->Description));
  DataType->setText(ToQ(domain->DataType()));
  // Raised last, once the fields hold the domain's values. Filling them with the flag up would
  // send each changed text straight back to the domain and announce it as an edit.
  PageLoaded = true;
}

void TObjectEditor::DataTypeChange() {
  if (!PageLoaded) return;
  if (TDomain* domain = ValidDomain()) {
    domain->SetDataType(FromQ(DataType->text()));
    Announce(ChangeOf(domain));
  }
}

void TObjectEditor::DomainRuleChange() {
  if (!PageLoaded) return;
  if (TDomain* domain = ValidDomain()) {
    domain->SetValidationRule(CutText(FromQ(DomainRule->toPlainText())));
    Announce(ChangeOf(domain));
  }
}

void TObjectEditor::DomainDescChange() {
  if (!PageLoaded) return;
  if (TDomain* domain = ValidDomain()) {
    domain->Description = CutDescription(LinesOf(DomainDesc->toPlainText()));
    Announce(ChangeOf(domain));
  }
}

void TObjectEditor::ComboBox2Change() {
  // Declared before the box is touched, so that its destructor runs after the last statement that
  // reloads the box or sets its text.
  const TCaretKeeper caret(ComboBox2);
  TDomain* domain = ValidDomain();
  if (!domain) return;
  const std::string text = FromQ(ComboBox2->currentText());
  if (TDomain* named = surface_->Domains.Find(text)) {
    // As for entities: an edit that ends on another domain's name goes to it.
    if (named != domain)
      ShowDomain(named);
    else if (text != domain->Name())
      ShowItemOf(ComboBox2, domain);
    return;
  }
  // Reached only when Find knows no domain by the typed text, so a rename never takes a name that
  // is already in the list.
  surface_->RenameDomain(surface_->Domains.IndexOfObject(domain), text);
  LoadNameBox(ComboBox2, surface_->Domains);
  // The item with the new name becomes the selected one. When the reloaded list has no item of
  // that text, the typed text itself goes into the edit field, so the user's input is not lost.
  if (SelectItemByText(ComboBox2, text) < 0) ComboBox2->setEditText(ToQ(text));
}

void TObjectEditor::ComboBox2Select() {
  if (!surface_) return;
  if (TDomain* named = surface_->Domains.Find(FromQ(ComboBox2->currentText()))) ShowDomain(named);
}

void TObjectEditor::EnableTextFields(bool enabled) { TextDesc->setEnabled(enabled); }

void TObjectEditor::EmptyTextPage() {
  // As on the Domains page, the flag goes down before TextDesc is cleared, or TextDescChange would
  // store an empty caption in a label that is still current.
  if (PageIndex() == pgText) PageLoaded = false;
  EnableTextFields(false);
  TextDesc->clear();
  ComboBox5->setCurrentIndex(-1);
  ComboBox5->clearEditText();
}

void TObjectEditor::RefreshTextPage() {
  if (surface_) LoadNameBox(ComboBox5, surface_->Labels);
  const TTextLabel* label = ValidLabel();
  EnableTextFields(label != nullptr);
  if (!label) return;
  // Selected by object, not by name: this page takes a label's name from the Labels list, as
  // ComboBox5Change does, whereas a domain is asked for its own Name().
  SelectItemByObject(ComboBox5, label);
  TextDesc->setPlainText(CaptionToMemo(label->Caption()));
  PageLoaded = true;
}

void TObjectEditor::TextDescChange() {
  if (!PageLoaded) return;
  if (TTextLabel* label = ValidLabel()) {
    label->SetCaption(MemoToCaption(TextDesc->toPlainText()));
    Announce(ChangeOf(label));
  }
}

void TObjectEditor::ComboBox5Change() {
  const TCaretKeeper caret(ComboBox5);
  TTextLabel* label = ValidLabel();
  if (!label) return;
  const std::string text = FromQ(ComboBox5->currentText());
  if (TTextLabel* named = surface_->Labels.Find(text)) {
    // As for entities: an edit that ends on another label's name goes to it.
    if (named != label)
      ShowLabel(named);
    else if (text != surface_->Labels.Text(surface_->Labels.IndexOfObject(label)))
      ShowItemOf(ComboBox5, label);
    return;
  }
  surface_->RenameLabel(surface_->Labels.IndexOfObject(label), text);
  LoadNameBox(ComboBox5, surface_->Labels);
  if (SelectItemByText(ComboBox5, text) < 0) ComboBox5->setEditText(ToQ(text));
}

void TObjectEditor::ComboBox5Select() {
  if (!surface_) return;
  if (TTextLabel* named = surface_->Labels.Find(FromQ(ComboBox5->currentText()))) ShowLabel(named);
}

}  // namespace tavix
