// The wizard's main window and about box. See mainwindow.h.
#include "siftguide/qt/mainwindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>

#include "siftguide/qt/colours.h"
#include "siftguide/qt/desktop.h"
#include "siftguide/qt/guardkeys.h"
#include "siftguide/qt/templates.h"

namespace guideqt {
namespace {

const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Space between the row of tab items and the page below it.
constexpr int kRowSpacing = 2;

void SetStaticColours(QWidget* widget) {
  const ControlColours colours = MainStaticColours();
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colours.text);
  palette.setColor(QPalette::Window, colours.background);
  widget->setPalette(palette);
  // Without autofill a label leaves its background unpainted, and the Window colour would not
  // show.
  widget->setAutoFillBackground(true);
}

// Tab items drawn as push buttons: raised, and pushed in while selected.
QString TabBarStyle(int textHeight) {
  // The border colours match the edge colours in edges.cpp, swapped on the selected item so that
  // it looks pushed in.
  return QStringLiteral(
             "QTabBar::tab { background: rgb(240,240,240); color: black; height: %1px;"
             " padding: 0px 2px; margin-right: 3px; border: 2px solid;"
             " border-color: rgb(255,255,255) rgb(105,105,105) rgb(105,105,105) rgb(255,255,255); }"
             "QTabBar::tab:selected { background: rgb(227,227,227);"
             " border-color: rgb(105,105,105) rgb(255,255,255) rgb(255,255,255) rgb(105,105,105); "
             "}")
      .arg(textHeight);
}

}  // namespace

QFont WizardFont() {
  // The style hint lets Qt pick another serif face when this family is missing. The same font sets
  // both the dialog units and the window's font, so templates and text agree.
  QFont font(QStringLiteral("Noto Serif CJK JP"));
  font.setStyleHint(QFont::Serif);
  font.setPointSize(9);
  return font;
}

QFont AboutFont() {
  QFont font(QStringLiteral("Noto Sans CJK JP"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(9);
  return font;
}

QIcon WizardIcon() {
  QIcon icon;
  for (int size : kIconSizes) icon.addFile(QStringLiteral(":/siftguide/icon-%1.png").arg(size));
  return icon;
}

// ---- TabControl ----

TabControl::TabControl(QWidget* parent, int rowHeight)
    : QWidget(parent), bar_(new QTabBar(this)), rowHeight_(rowHeight) {
  bar_->setObjectName(QStringLiteral("1000-items"));
  bar_->setDrawBase(false);
  bar_->setExpanding(false);
  bar_->setUsesScrollButtons(false);
  // A content height of rowHeight - 4 plus the two 2-pixel borders makes each item exactly one row
  // tall.
  bar_->setStyleSheet(TabBarStyle(rowHeight - 4));
  bar_->addTab(QString::fromUtf8(mainwin::kCsvTabText));
  bar_->addTab(QString::fromUtf8(mainwin::kTextTabText));
  bar_->move(0, 0);
  // The bar sits at the top-left at its natural width; its items are not stretched to the
  // control's width.
  bar_->resize(bar_->sizeHint().width(), rowHeight);
}

QRect TabControl::DisplayArea() const {
  // The page area starts below the item row and the spacing. A 20-pixel row in a 200-pixel control
  // gives top 22 and height 178.
  const int top = rowHeight_ + kRowSpacing;
  return QRect(0, top, width(), height() - top);
}

// ---- MainWindow ----

MainWindow::MainWindow(const std::string& programFolder, QWidget* parent)
    : QDialog(parent), programFolder_(programFolder), units_(DialogUnits::Of(WizardFont())) {
  setObjectName(QStringLiteral("102"));
  // There is no maximize button, and the size is fixed below, so the template's layout is never
  // stretched.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(mainwin::kCaption));
  setWindowIcon(WizardIcon());
  setFont(WizardFont());
  setFixedSize(units_.X(mainwin::kWidth), units_.Y(mainwin::kHeight));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, MainBackground());
  setPalette(palette);
  setAutoFillBackground(true);
  (void)GuardKeys::Instance();
  // BuildControls creates the tab control and the labels that the next three steps use, so this
  // order cannot change.
  BuildControls();
  PlaceHeader();
  CreatePages();
  ShowPage(0);
}

void MainWindow::BuildControls() {
  for (const ControlSpec& spec : mainwin::Template()) {
    QWidget* widget = nullptr;
    const QString text = QString::fromUtf8(spec.text);
    switch (spec.kind) {
      case ControlKind::kDefaultButton:
      case ControlKind::kPushButton: {
        auto* button = new QPushButton(text, this);
        button->setDefault(spec.kind == ControlKind::kDefaultButton);
        // The manual button opens the manual; every other push button in the template closes the
        // window.
        connect(
            button, &QPushButton::clicked, this,
            spec.id == mainwin::kManual ? &MainWindow::ManualClicked : &MainWindow::CloseClicked);
        widget = button;
        break;
      }
      case ControlKind::kTabControl:
        tabs_ = new TabControl(this, QFontMetrics(font()).height() + 4);
        widget = tabs_;
        break;
      default: {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        SetStaticColours(label);
        widget = label;
        break;
      }
    }
    widget->setObjectName(QString::number(spec.id));
    widget->setGeometry(units_.Rect(spec.x, spec.y, spec.width, spec.height));
    // Controls are kept by template ID; a repeated ID would replace the earlier entry.
    controls_[spec.id] = widget;
  }
  // Connected after the loop because tabs_ exists only once the template's tab control has been
  // built.
  connect(tabs_->Bar(), &QTabBar::currentChanged, this, &MainWindow::ShowPage);
}

// The header picture covers the area that the hidden static 1002 marks, at its
// natural size from the top-left corner. It lies under the buttons and the page
// label, which stay visible and clickable on it.
void MainWindow::PlaceHeader() {
  QWidget* area = Control(mainwin::kHeaderArea);
  auto* picture = qobject_cast<QLabel*>(Control(mainwin::kHeaderPicture));
  picture->setPixmap(QPixmap(QStringLiteral(":/siftguide/header.png")));
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const QRect r = area->rect();
  // rect() is the area's own rectangle, so the picture lands at the window's origin, 4 pixels
  // narrower than the area. A 300 by 60 area gives a 296 by 60 picture at 0,0.
  picture->setGeometry(r.left(), r.top(), r.right() + 1 - 4, r.bottom() + 1);
  picture->lower();
  picture->show();
  area->hide();
}

// Both pages are children of the tab control and fill its display area.
void MainWindow::CreatePages() {
  // Both pages compose POSIX-shell commands around the same program folder.
  const guide::CommandContext context{guide::CommandStyle::kPosixShell, programFolder_};
  csvPage_ = new PageWidget(guide::PageKind::kCsv, context, units_, tabs_);
  textPage_ = new PageWidget(guide::PageKind::kText, context, units_, tabs_);
  const QRect area = tabs_->DisplayArea();
  for (PageWidget* page : {csvPage_, textPage_}) {
    page->setGeometry(area);
    page->Initialize();
  }
}

QWidget* MainWindow::Control(int id) const {
  auto found = controls_.find(id);
  // An unknown ID gives nullptr. PlaceHeader and ShowPage use the result unchecked, so the
  // template must hold those IDs.
  return found == controls_.end() ? nullptr : found->second;
}

void MainWindow::ShowPage(int item) {
  // Other values, such as the -1 that a bar without items reports, are ignored.
  if (item != 0 && item != 1) return;
  csvPage_->setVisible(item == 0);
  textPage_->setVisible(item == 1);
  // Set only when it differs, so a call made by the bar's own signal does not set it again.
  if (tabs_->Bar()->currentIndex() != item) tabs_->Bar()->setCurrentIndex(item);
  qobject_cast<QLabel*>(Control(mainwin::kPageLabel))
      ->setText(item == 0 ? QStringLiteral(" CSV ") : QStringLiteral(" TXT "));
}

void MainWindow::ManualClicked() {
  // The filter has noted Enter before the button acts, so a click made by Enter is ignored, while
  // a mouse click opens the manual. Asking also clears the note.
  if (!GuardKeys::Instance().PressedSinceLastQuery(guide::GuardKey::kEnter)) {
    OpenManual(programFolder_);
  }
}

void MainWindow::CloseClicked() {
  // done(Rejected) ends window.exec() in main, and with it the program.
  if (!GuardKeys::Instance().PressedSinceLastQuery(guide::GuardKey::kEscape)) done(Rejected);
}

void MainWindow::reject() {
  // Esc on a dialog calls reject(). The filter has already noted that Esc, so CloseClicked ignores
  // it, and Esc alone never closes the window.
  CloseClicked();
}

// The window manager's close box is clicked outside the program's widgets, so no
// mouse press told the guard; an Esc pressed before it (to close a message box, say)
// must not keep the window open.
void MainWindow::closeEvent(QCloseEvent* event) {
  // QDialog::closeEvent calls reject() and keeps the window open unless that hid it, so the close
  // box goes through CloseClicked; forgetting the keys first lets it close.
  if (event->spontaneous()) GuardKeys::Instance().Forget();
  QDialog::closeEvent(event);
}

void MainWindow::ShowAbout() {
  AboutBox about(this);
  about.exec();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  // A right click on the window, or on a child that does not handle it, offers the about entry.
  menu.addAction(QString::fromUtf8(about::kMenuText), this, &MainWindow::ShowAbout);
  menu.exec(event->globalPos());
}

// ---- AboutBox ----

AboutBox::AboutBox(QWidget* parent) : QDialog(parent), units_(DialogUnits::Of(AboutFont())) {
  setObjectName(QStringLiteral("100"));
  setWindowTitle(QString::fromUtf8(about::kCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(AboutFont());
  setFixedSize(units_.X(about::kWidth), units_.Y(about::kHeight));
  for (const ControlSpec& spec : about::Template()) {
    QWidget* widget = nullptr;
    if (spec.kind == ControlKind::kIcon) {
      auto* icon = new QLabel(this);
      // The 32-pixel pixmap comes from the 32-pixel image that WizardIcon adds.
      icon->setPixmap(WizardIcon().pixmap(32, 32));
      icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      widget = icon;
    } else if (spec.kind == ControlKind::kDefaultButton) {
      auto* ok = new QPushButton(QString::fromUtf8(spec.text), this);
      ok->setDefault(true);
      connect(ok, &QPushButton::clicked, this, &QDialog::accept);
      widget = ok;
    } else {
      widget = new QLabel(QString::fromUtf8(spec.text), this);
    }
    widget->setObjectName(QString::number(spec.id));
    widget->setGeometry(units_.Rect(spec.x, spec.y, spec.width, spec.height));
  }
}

}  // namespace guideqt
