// One page of the wizard as Qt widgets: the controls of its template, placed in
// pixels from dialog units, coloured as the page colours say, and the view through
// which the page's controller (pagecontroller.h) reads and writes them.
//
// The page only carries events: every change of an edit box's text (also one the
// program makes, before the write returns), every click of a button (after a radio
// button has changed its check), the delimiter timers and dropped files go to the
// controller, which decides everything. Controls are found by their dialog IDs,
// which are also their object names ("1003").
//
// Texts cross the view as narrow strings: UTF-8, except the value box 1013, which
// holds the input sample's code page 932 bytes, and the delimiter character box
// 1048 of the CSV page, one code page 932 byte. Both are shown converted to Unicode
// and give back the bytes the program wrote; a character typed into 1048 is given
// as its code page 932 byte (the first of two).
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "siftguide/pagecontroller.h"
#include "siftguide/qt/dialogunits.h"
#include "siftguide/qt/templates.h"

class QButtonGroup;
class QLineEdit;
class QTimer;

namespace guideqt {

class PageWidget : public QWidget, public guide::PageView {
  Q_OBJECT

 public:
  // Builds the controls of the page's template with `units`; the controller starts
  // with Initialize.
  PageWidget(guide::PageKind kind, const guide::CommandContext& context, const DialogUnits& units,
             QWidget* parent = nullptr);
  ~PageWidget() override;

  // The page's set-up (the controller's Initialize), once, after the widgets exist.
  void Initialize();

  guide::PageKind Kind() const { return kind_; }
  guide::PageController& Controller() { return controller_; }
  QWidget* Control(int id) const;
  QLineEdit* Edit(int id) const;
  // The delimiter restore timer `timerId` (null before it was first started), and a
  // way for tests to let it fire now as its timeout would (only while it runs).
  const QTimer* Timer(int timerId) const;
  void FireTimer(int timerId);

  // PageView.
  std::string Text(int id) override;
  void SetText(int id, const std::string& text) override;
  void LimitText(int id, int characters) override;
  bool IsChecked(int id) override;
  void SetChecked(int id, bool checked) override;
  void Show(int id, bool visible) override;
  void ShowMessage(const std::string& textUtf8, const std::string& captionUtf8) override;
  void StartTimer(int timerId, int milliseconds) override;
  void StopTimer(int timerId) override;
  bool KeyPressedSinceLastQuery(guide::GuardKey key) override;
  guide::TimeOfDay Now() override;
  void CopyToClipboard(const std::string& command) override;
  void RunInConsole(const std::string& command) override;
  std::string ChooseInputFile() override;
  std::string ChooseOutputFile(const std::string& extension, std::string* chosenExtension) override;
  std::string ChooseFolder(const std::string& startFolder) override;
  void EndProgram(int status) override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls(const DialogUnits& units);
  QWidget* MakeControl(const ControlSpec& spec);
  QLineEdit* MakeEdit(const ControlSpec& spec);
  QWidget* MakeRadio(const ControlSpec& spec);
  void StyleControl(QWidget* widget, const ControlSpec& spec);
  void AttachColourButtons();
  void EditTextChanged(int id);
  void TimerTimedOut(int timerId);
  // The boxes whose texts are code page 932 bytes.
  bool IsCp932Box(int id) const;
  // Lets the program write a text longer than the box's limit, as a program may;
  // the user still cannot type beyond it.
  void AllowLength(QLineEdit* edit, int id, int length);
  QButtonGroup* GroupOf(int id) const;
  QString InputFolder();

  guide::PageKind kind_;
  guide::PageController controller_;
  std::map<int, QWidget*> controls_;
  std::map<int, QButtonGroup*> groups_;   // radio group number -> group
  std::map<int, int> groupOfButton_;      // radio button ID -> group number
  std::map<int, int> limits_;             // edit box ID -> characters a user may type
  std::map<int, std::string> cp932Text_;  // 1013, 1048: the bytes last written
  std::map<int, QTimer*> timers_;
};

}  // namespace guideqt
