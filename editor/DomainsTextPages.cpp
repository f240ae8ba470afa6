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
  QString text = ToQ(caption);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

std::string MemoToCaption(QString text) {
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return CutText(FromQ(text));
}

}  // namespace

QWidget* TObjectEditor::BuildDomainsPage() {
  auto* page = new QWidget;
  page->setWindowTitle(QStringLiteral("Domains"));
  auto* layout = PageColumnLayout(page);

  ComboBox2 = new QComboBox;
  SetUpNameBox(ComboBox2, 145, [this] { ComboBox2Change(); });
  DataType = new QLineEdit;
  DataType->setMaximumWidth(121);
  DataType->setMinimumWidth(100);
  DataType->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  layout->addWidget(TopBand({Caption("Domain Name"), ComboBox2, Caption("Data Type"), DataType}));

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
  SetUpNameBox(ComboBox5, 145, [this] { ComboBox5Change(); });
  layout->addWidget(TopBand({Caption("Text Name"), ComboBox5}));

  TextDesc = new TLimitedMemo(kLabelTextLength, true);
  TextDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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

void TObjectEditor::RefreshDomainsPage() {
  if (Surface) LoadNameBox(ComboBox2, Surface->Domains);
  if (!CurrentDomain) return;
  const TDomain* domain = ValidDomain();
  if (!domain) {
    DomainRule->clear();
    DataType->clear();
    DomainDesc->clear();
    return;
  }
  SelectItemByText(ComboBox2, domain->Name());
  DomainRule->setPlainText(ToQ(domain->ValidationRule()));
  DomainDesc->setPlainText(LinesToQ(domain->Description));
  DataType->setText(ToQ(domain->DataType()));
  PageLoaded = true;
}

void TObjectEditor::DataTypeChange() {
  if (!PageLoaded) return;
  if (TDomain* domain = ValidDomain()) domain->SetDataType(FromQ(DataType->text()));
}

void TObjectEditor::DomainRuleChange() {
  if (!PageLoaded) return;
  if (TDomain* domain = ValidDomain()) domain->SetValidationRule(CutText(FromQ(DomainRule->toPlainText())));
}

void TObjectEditor::DomainDescChange() {
  if (!PageLoaded) return;
  if (TDomain* domain = ValidDomain())
    domain->Description = CutDescription(LinesOf(DomainDesc->toPlainText()));
}

void TObjectEditor::ComboBox2Change() {
  const TCaretKeeper caret(ComboBox2);
  const std::string text = FromQ(ComboBox2->currentText());
  if (Surface) {
    if (TDomain* named = Surface->Domains.Find(text)) {
      ShowDomain(named);
      return;
    }
  }
  TDomain* domain = ValidDomain();
  if (!domain) return;
  Surface->RenameDomain(Surface->Domains.IndexOfObject(domain), text);
  LoadNameBox(ComboBox2, Surface->Domains);
  if (SelectItemByText(ComboBox2, text) < 0) ComboBox2->setEditText(ToQ(text));
}

void TObjectEditor::RefreshTextPage() {
  if (Surface) LoadNameBox(ComboBox5, Surface->Labels);
  if (!CurrentLabel) return;
  const TTextLabel* label = ValidLabel();
  if (!label) {
    TextDesc->clear();
    return;
  }
  SelectItemByObject(ComboBox5, label);
  TextDesc->setPlainText(CaptionToMemo(label->Caption()));
  PageLoaded = true;
}

void TObjectEditor::TextDescChange() {
  if (!PageLoaded) return;
  if (TTextLabel* label = ValidLabel()) label->SetCaption(MemoToCaption(TextDesc->toPlainText()));
}

void TObjectEditor::ComboBox5Change() {
  const TCaretKeeper caret(ComboBox5);
  const std::string text = FromQ(ComboBox5->currentText());
  if (Surface) {
    if (TTextLabel* named = Surface->Labels.Find(text)) {
      ShowLabel(named);
      return;
    }
  }
  TTextLabel* label = ValidLabel();
  if (!label) return;
  Surface->RenameLabel(Surface->Labels.IndexOfObject(label), text);
  LoadNameBox(ComboBox5, Surface->Labels);
  if (SelectItemByText(ComboBox5, text) < 0) ComboBox5->setEditText(ToQ(text));
}

}  // namespace tavix
