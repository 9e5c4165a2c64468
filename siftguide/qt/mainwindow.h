// The wizard's main window (template 102) and its about box (template 100).
//
// The main window holds the header picture, the manual and close buttons, the page
// label, and the tab control whose two items, drawn as buttons, switch between the
// CSV page and the text page. The pages keep their contents while hidden. Enter
// and Esc do not open the manual or close the window: the buttons' guards drop
// what the keys activate. Linux desktops give a window no system menu of its own,
// so the about box opens from the window's context menu: a right click anywhere on
// the window but inside an edit box (the header picture, the page label, the tab
// row, a page's background or labels).
#pragma once

#include <QDialog>
#include <QIcon>
#include <map>
#include <string>

#include "siftguide/qt/dialogunits.h"
#include "siftguide/qt/pagewidget.h"

class QLabel;
class QPushButton;
class QTabBar;

namespace guideqt {

// The fonts of the templates: a Mincho face for the wizard, a Gothic one for the
// about box, both 9 points.
QFont WizardFont();
QFont AboutFont();
// The window icon in every size drawn for it.
QIcon WizardIcon();

// The tab control: a row of button-like tab items over the area that shows a page.
class TabControl : public QWidget {
  Q_OBJECT

 public:
  TabControl(QWidget* parent, int rowHeight);
  QTabBar* Bar() const { return bar_; }
  // The area below the item row that shows a page, in the tab control's coordinates.
  QRect DisplayArea() const;

 private:
  QTabBar* bar_;
  int rowHeight_;
};

class MainWindow : public QDialog {
  Q_OBJECT

 public:
  explicit MainWindow(const std::string& programFolder, QWidget* parent = nullptr);

  PageWidget* CsvPage() const { return csvPage_; }
  PageWidget* TextPage() const { return textPage_; }
  TabControl* Tabs() const { return tabs_; }
  QWidget* Control(int id) const;
  const DialogUnits& Units() const { return units_; }
  const std::string& ProgramFolder() const { return programFolder_; }
  // Item 0: the CSV page, item 1: the text page; any other value changes nothing.
  void ShowPage(int item);
  // The about box, modal.
  void ShowAbout();

 public slots:
  // The close box and Esc come here: the window closes unless Esc was pressed.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildControls();
  void PlaceHeader();
  void CreatePages();
  void ManualClicked();
  void CloseClicked();

  std::string programFolder_;
  DialogUnits units_;
  std::map<int, QWidget*> controls_;
  TabControl* tabs_ = nullptr;
  PageWidget* csvPage_ = nullptr;
  PageWidget* textPage_ = nullptr;
};

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr);
  const DialogUnits& Units() const { return units_; }

 private:
  DialogUnits units_;
};

}  // namespace guideqt
