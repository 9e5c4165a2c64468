// One wizard page as Qt widgets. See pagewidget.h.
#include "siftguide/qt/pagewidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "common/platform/console.h"
#include "siftguide/qt/ccbutton.h"
#include "siftguide/qt/colours.h"
#include "siftguide/qt/desktop.h"
#include "siftguide/qt/edges.h"
#include "siftguide/qt/guardkeys.h"

namespace guideqt {
namespace {

// A fresh edit box may hold as many characters as Qt allows.
constexpr int kNoLimit = 32767;

// Decodes the whole byte string; its length comes from the std::string, not from a terminating
// NUL.
QString Utf8Text(const std::string& text) {
  return QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
}

// The inverse of Utf8Text: the QString's UTF-8 form, with its length taken from the QByteArray.
std::string Utf8Bytes(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The text and background of a label (window roles), an edit box (base roles) and
// a radio button (button roles).
void SetColours(QWidget* widget, const ControlColours& colours) {
  // A control without custom colours keeps the palette it inherits, so it shows the page's
  // background.
  if (!colours.custom) return;
  QPalette palette = widget->palette();
  // Every colour group gets the same colours, so an active, inactive or disabled control looks the
  // same.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      palette.setColor(group, role, colours.text);
    }
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
      palette.setColor(group, role, colours.background);
    }
  }
  widget->setPalette(palette);
  // Without auto-fill a widget does not paint its background role, so the chosen background would
  // not show.
  widget->setAutoFillBackground(true);
}

}  // namespace

// controller_ gets this page as its view before any control exists; it first reaches the controls
// in Initialize, which runs after BuildControls.
PageWidget::PageWidget(guide::PageKind kind, const guide::CommandContext& context,
                       const DialogUnits& units, QWidget* parent)
    : QWidget(parent), kind_(kind), controller_(kind, this, context) {
  setObjectName(kind == guide::PageKind::kCsv ? QStringLiteral("104") : QStringLiteral("105"));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, PageBackground());
  setPalette(palette);
  setAutoFillBackground(true);
  // Only the page takes drops; MakeEdit turns drops off on each edit box, so a file dropped on a
  // box still reaches dropEvent.
  setAcceptDrops(true);
  BuildControls(units);
}

PageWidget::~PageWidget() = default;

void PageWidget::Initialize() {
  controller_.Initialize();
  AttachColourButtons();
}

void PageWidget::BuildControls(const DialogUnits& units) {
  // A spec with ID -1 gets a widget but no entry in controls_, so Control, Text and the other view
  // calls never find it. A repeated ID would replace the earlier entry.
  for (const ControlSpec& spec : PageTemplate(kind_)) {
    QWidget* widget = MakeControl(spec);
    widget->setGeometry(units.Rect(spec.x, spec.y, spec.width, spec.height));
    StyleControl(widget, spec);
    if (spec.id != -1) {
      widget->setObjectName(QString::number(spec.id));
      controls_[spec.id] = widget;
    }
    // Group frames lie under the controls they surround.
    if (spec.kind == ControlKind::kGroupFrame) widget->lower();
  }
}

QWidget* PageWidget::MakeControl(const ControlSpec& spec) {
  const QString text = QString::fromUtf8(spec.text);
  switch (spec.kind) {
    case ControlKind::kLabel: {
      // Plain text, so a template text containing markup is shown as written.
      auto* label = new EdgedLabel(text, this);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case ControlKind::kPushButton:
    // A default button acts like any push button here; Enter reaches button 1 through
    // keyPressEvent.
    case ControlKind::kDefaultButton: {
      auto* button = new QPushButton(text, this);
      connect(button, &QPushButton::clicked, this,
              [this, id = spec.id] { controller_.Clicked(id); });
      return button;
    }
    case ControlKind::kColourButton: {
      auto* button = new CCButton(text, this);
      connect(button, &QPushButton::clicked, this,
              [this, id = spec.id] { controller_.Clicked(id); });
      return button;
    }
    case ControlKind::kEdit:
      return MakeEdit(spec);
    case ControlKind::kRadio:
      return MakeRadio(spec);
    case ControlKind::kCheckBox: {
      auto* box = new QCheckBox(text, this);
      // clicked comes from the user or click(), not from setChecked, so SetChecked never calls the
      // controller back.
      connect(box, &QCheckBox::clicked, this, [this, id = spec.id] { controller_.Clicked(id); });
      return box;
    }
    default:  // the group frames: the pages hold no other kind
      return new GroupFrame(this);
  }
}

QLineEdit* PageWidget::MakeEdit(const ControlSpec& spec) {
  auto* edit = new EdgedLineEdit(this);
  // The box draws no frame of its own; StyleControl gives it its edges through SetEdges.
  edit->setFrame(false);
  edit->setMaxLength(kNoLimit);
  // Files dropped on a box go to the page, as they do on Windows.
  edit->setAcceptDrops(false);
  if (spec.style & kCentred) edit->setAlignment(Qt::AlignCenter);
  if (spec.style & kReadOnly) edit->setReadOnly(true);
  // Only ASCII digits pass; the empty text is still accepted, so a box may be cleared.
  if (spec.style & kDigitsOnly) {
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  }
  // textChanged fires for the program's setText as well as for typing, and before setText returns,
  // so the controller sees each write at once.
  connect(edit, &QLineEdit::textChanged, this, [this, id = spec.id] { EditTextChanged(id); });
  return edit;
}

QWidget* PageWidget::MakeRadio(const ControlSpec& spec) {
  auto* radio = new QRadioButton(QString::fromUtf8(spec.text), this);
  // Its group keeps the buttons exclusive; auto-exclusive also gives the radio role to
  // screen readers (Qt reports a checkable button without it as a check box).
  radio->setAutoExclusive(true);
  // The reference inserts a null entry the first time a group number appears. One QButtonGroup is
  // then made for it and shared by every radio button with that number.
  QButtonGroup*& group = groups_[spec.radioGroup];
  if (group == nullptr) group = new QButtonGroup(this);
  // The button's ID in the group is its dialog ID.
  group->addButton(radio, spec.id);
  groupOfButton_[spec.id] = spec.radioGroup;
  connect(radio, &QRadioButton::clicked, this, [this, id = spec.id] { controller_.Clicked(id); });
  return radio;
}

void PageWidget::StyleControl(QWidget* widget, const ControlSpec& spec) {
  SetColours(widget, PageControlColours(kind_, spec));
  ControlEdges edges;
  // Every control gets a static edge unless HasNoStaticEdge names its ID, and a client edge unless
  // its style has kNoBorder.
  edges.staticEdge = !HasNoStaticEdge(spec.id);
  edges.clientEdge = (spec.style & kNoBorder) == 0;
  if (auto* label = dynamic_cast<EdgedLabel*>(widget)) {
    edges.clientEdge = false;
    label->SetEdges(edges);
  } else if (auto* edit = dynamic_cast<EdgedLineEdit*>(widget)) {
    edit->SetEdges(edges);
  }
}

void PageWidget::AttachColourButtons() {
  const QColor white(255, 255, 255);
  if (auto* add = qobject_cast<CCButton*>(Control(guide::id::kAddKey))) {
    add->SetColours(white, AddKeyButtonBackground());
  }
  if (auto* run = qobject_cast<CCButton*>(Control(guide::id::kRun))) {
    run->SetColours(white, RunButtonBackground());
  }
}

// Unknown IDs give null. keyPressEvent relies on this: it asks for ID 0 for keys that are neither
// Enter nor Esc.
QWidget* PageWidget::Control(int id) const {
  auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

QLineEdit* PageWidget::Edit(int id) const {
  return qobject_cast<QLineEdit*>(Control(id));
}

QButtonGroup* PageWidget::GroupOf(int id) const {
  auto number = groupOfButton_.find(id);
  if (number == groupOfButton_.end()) return nullptr;
  // at() finds the group because MakeRadio fills both maps together.
  return groups_.at(number->second);
}

bool PageWidget::IsCp932Box(int id) const {
  return id == guide::id::kValue ||
         (kind_ == guide::PageKind::kCsv && id == guide::id::kDelimiterChar);
}

void PageWidget::EditTextChanged(int id) {
  QLineEdit* edit = Edit(id);
  auto limit = limits_.find(id);
  // This restores the typing limit once the text fits again. Example: limit 3, program writes
  // "abcde", so max length is 5. After the user deletes down to "abc" (3 ≤ 3), the max goes back
  // to 3.
  if (edit != nullptr && limit != limits_.end() && edit->text().size() <= limit->second) {
    edit->setMaxLength(limit->second);
  }
  controller_.TextChanged(id);
}

// ---- PageView ----

std::string PageWidget::Text(int id) {
  // A control that is not an edit box gives a label's text, or an empty string for any other kind.
  QLineEdit* edit = Edit(id);
  if (edit == nullptr) {
    auto* label = qobject_cast<QLabel*>(Control(id));
    return label != nullptr ? Utf8Bytes(label->text()) : std::string();
  }
  if (!IsCp932Box(id)) return Utf8Bytes(edit->text());
  auto written = cp932Text_.find(id);
  // The stored bytes are returned only while the shown text is still their conversion. Bytes the
  // program wrote then come back exactly, and any change the user made falls through to a fresh
  // conversion.
  if (written != cp932Text_.end() && Utf8Text(plat::Cp932ToUtf8(written->second)) == edit->text()) {
    return written->second;
  }
  // Typed by the user: its code page 932 bytes; the delimiter box gives one byte.
  std::string bytes = plat::Utf8ToAnsiText(Utf8Bytes(edit->text()));
  // Only the lead byte of a double-byte character is kept.
  if (id == guide::id::kDelimiterChar && bytes.size() > 1) bytes.resize(1);
  return bytes;
}

void PageWidget::SetText(int id, const std::string& text) {
  QLineEdit* edit = Edit(id);
  if (edit == nullptr) {
    if (auto* label = qobject_cast<QLabel*>(Control(id))) label->setText(Utf8Text(text));
    return;
  }
  QString shown;
  if (IsCp932Box(id)) {
    // The bytes are stored before the text is shown, because setText signals the controller
    // synchronously. A Text call made there already finds them.
    cp932Text_[id] = text;
    shown = Utf8Text(plat::Cp932ToUtf8(text));
  } else {
    shown = Utf8Text(text);
  }
  // This must come before setText, which cuts a text longer than the maximum length.
  AllowLength(edit, id, static_cast<int>(shown.size()));
  if (edit->text() == shown) {
    // Qt reports no change for the same text; the dialog manager does.
    EditTextChanged(id);
    return;
  }
  edit->setText(shown);
}

void PageWidget::AllowLength(QLineEdit* edit, int id, int length) {
  auto limit = limits_.find(id);
  // Example: with limit 3 and a shown length of 5, the maximum becomes 5. With no limit it stays
  // 32767 unless the text is longer.
  const int characters = limit == limits_.end() ? kNoLimit : limit->second;
  edit->setMaxLength(std::max(characters, length));
}

void PageWidget::LimitText(int id, int characters) {
  QLineEdit* edit = Edit(id);
  if (edit == nullptr) return;
  // The limit is remembered, so EditTextChanged and AllowLength can return to it later.
  limits_[id] = characters;
  // As on Windows, the limit holds for typing; a longer text stays as it is.
  edit->setMaxLength(std::max(characters, static_cast<int>(edit->text().size())));
}

bool PageWidget::IsChecked(int id) {
  auto* button = qobject_cast<QAbstractButton*>(Control(id));
  // An unknown ID or a control that is not a button reads as unchecked.
  return button != nullptr && button->isChecked();
}

// Checks or clears this one button only; the others of its group stay as they are.
void PageWidget::SetChecked(int id, bool checked) {
  auto* button = qobject_cast<QAbstractButton*>(Control(id));
  if (button == nullptr) return;
  QButtonGroup* group = GroupOf(id);
  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for the
  // write and restored afterwards.
  if (group != nullptr) group->setExclusive(false);
  button->setChecked(checked);
  if (group != nullptr) group->setExclusive(true);
}

void PageWidget::Show(int id, bool visible) {
  if (QWidget* widget = Control(id)) widget->setVisible(visible);
}

void PageWidget::ShowMessage(const std::string& textUtf8, const std::string& captionUtf8) {
  Desktop().showMessage(this, Utf8Text(textUtf8), Utf8Text(captionUtf8));
}

void PageWidget::StartTimer(int timerId, int milliseconds) {
  // One QTimer per ID, made on the first start and owned by the page. It repeats (not single-shot)
  // until StopTimer, and a new start restarts the interval.
  QTimer*& timer = timers_[timerId];
  if (timer == nullptr) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timerId] { TimerTimedOut(timerId); });
  }
  timer->start(milliseconds);
}

void PageWidget::StopTimer(int timerId) {
  auto found = timers_.find(timerId);
  if (found != timers_.end()) found->second->stop();
}

const QTimer* PageWidget::Timer(int timerId) const {
  auto found = timers_.find(timerId);
  return found == timers_.end() ? nullptr : found->second;
}

void PageWidget::FireTimer(int timerId) {
  auto found = timers_.find(timerId);
  // Fires only while the timer runs, as its timeout could. The timer is neither stopped nor
  // restarted.
  if (found != timers_.end() && found->second->isActive()) TimerTimedOut(timerId);
}

void PageWidget::TimerTimedOut(int timerId) {
  controller_.TimerFired(timerId);
}

bool PageWidget::KeyPressedSinceLastQuery(guide::GuardKey key) {
  return GuardKeys::Instance().PressedSinceLastQuery(key);
}

guide::TimeOfDay PageWidget::Now() {
  const QTime now = QTime::currentTime();
  // Local time, in whole seconds.
  return guide::TimeOfDay{now.hour(), now.minute(), now.second()};
}

void PageWidget::CopyToClipboard(const std::string& command) {
  guideqt::CopyToClipboard(command);
}

void PageWidget::RunInConsole(const std::string& command) {
  (void)RunInTerminal(command);
}

std::string PageWidget::ChooseInputFile() {
  return PathBytes(Desktop().chooseInputFile(InputFileFilter(), InputFolder()));
}

// The folder of the path in the input box, where the choosers open.
QString PageWidget::InputFolder() {
  // Reads the input box through Text, so it sees the same narrow string the controller reads.
  return ChooserStartFolder(Text(guide::id::kInput));
}

std::string PageWidget::ChooseOutputFile(const std::string& extension,
                                         std::string* chosenExtension) {
  const QString path = Desktop().chooseOutputFile(FileFilter(Utf8Text(extension)), InputFolder());
  *chosenExtension = path.isEmpty() ? std::string() : Utf8Bytes(QFileInfo(path).suffix());
  return PathBytes(path);
}

std::string PageWidget::ChooseFolder(const std::string& startFolder) {
  return PathBytes(Desktop().chooseFolder(FolderChooserTitle(), PathText(startFolder)));
}

void PageWidget::EndProgram(int status) {
  Desktop().endProgram(status);
}

// ---- Events ----

void PageWidget::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag carrying URLs is welcomed here; non-local ones are filtered out at the drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// The local files among the dropped names, in the order the file manager gives.
void PageWidget::dropEvent(QDropEvent* event) {
  std::vector<std::string> names;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) names.push_back(PathBytes(url.toLocalFile()));
  }
  // The drop is accepted even when no local file is among it, but the controller hears only of a
  // non-empty list.
  event->acceptProposedAction();
  if (!names.empty()) controller_.FilesDropped(names);
}

// Enter and Esc act on the page as on a dialog: Enter clicks button 1 (コマンド実行)
// and Esc button 2 (キークリア), whose guards then drop the click. A focused push
// button takes Enter itself before the page sees it.
void PageWidget::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Both the main Return key and the keypad Enter map to the run button.
  const int target = key == Qt::Key_Return || key == Qt::Key_Enter ? guide::id::kRun
                     : key == Qt::Key_Escape                       ? guide::id::kClearKeys
                                                                   : 0;
  auto* button = qobject_cast<QAbstractButton*>(Control(target));
  // Other keys, or a page without the target button, get Qt's default handling.
  if (button == nullptr) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Accepting keeps the key from reaching the window, whose own Enter and Esc handling would
  // otherwise run as well.
  event->accept();
  button->click();
}

}  // namespace guideqt
