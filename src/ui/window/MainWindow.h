// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window "(Win-) Burnet 84": the menu, the logo, the fuse row, the
// six push buttons, the "Code mem" and "Data mem" boxes, the device list, the
// status bar and the progress bar. It maps every menu item and click onto the
// command functions; chip work runs on the chip worker, and while it runs the
// window takes no other command.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "chip/State.h"
#include "hexview/HexView.h"
#include "platform/SerialDevice.h"
#include "ui/Commands.h"
#include "ui/window/ChipWorker.h"
#include "ui/window/Dialogs.h"
#include "ui/window/WindowSettings.h"

class QAbstractButton;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace burnet {

class QtUserInterface;
class ControlPane;
class FieldRow;

// One row of the ButtonTable: a push button's label and client position.
struct ButtonRow {
    char label[10];
    int32_t x;
    int32_t y;
    Control control;
};
extern const ButtonRow kButtonTable[6];

inline constexpr const char* kWindowTitle = "(Win-) Burnet 84";
inline constexpr const char* kWelcomeText = "Welcome to (Win-) Burnet 84";
inline constexpr const char* kStoppedByClose =
    "Stopped: the window was closed while waiting for the programmer";

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(State& state, QtUserInterface& ui, Dialogs& dialogs, std::string settingsDir = ".");
    ~MainWindow() override;

    // The client area under the menu bar; with a Windows-like frame of 3
    // pixels, a 19-pixel caption and a 19-pixel menu bar it is the 400 x 270
    // window the program was laid out for.
    static constexpr int kClientWidth = 394;
    static constexpr int kClientHeight = 226;

    // Start-up once the window is shown: options, port, boxes, device, fuses.
    void start();

    // The window's own settings file (WindowSettings.h): read now, applied
    // to the menu and the controls, written whenever a setting changes.
    // Without one the settings are the defaults and kept for this run only.
    void useWindowSettings(const std::string& file);
    const WindowSettings& windowSettings() const { return settings_; }

    // Menu items and clicks, as the person gives them.
    void chooseCommand(int command);
    void clickOn(Control control);
    void deviceChosen();

    bool busy() const { return busy_; }
    // A close asked for while chip work runs, carried out when it has ended.
    bool closePending() const { return closePending_; }
    // A close for a stop signal: as the close box, but no box is shown.
    void closeForStopSignal();
    // Whether a close cut chip work short (a wait for the serial programmer
    // given up), and what its report said: the program then ends with a
    // status other than 0.
    bool workCutShort() const { return !cutShortReport_.empty(); }
    const std::string& cutShortReport() const { return cutShortReport_; }

    // Watches the serial programmer's replies: a wait that lasts shows in
    // the status bar what it waits for, on device, and for how long, the
    // progress bar out of its way, and both as they were once it is over;
    // a close asked for during such a wait ends it at once, as a time-out.
    void watchSerialLink(const std::string& device);

    // The window side of the UserInterface port (window thread only).
    void showStatusText(const char* text);
    void setProgress(uint16_t range, int32_t position);
    void showProgressBar(bool visible);
    BoxAnswer messageBox(const std::string& text, const std::string& title, BoxStyle style,
                         bool owned);
    std::optional<std::string> askText(const std::string& text, const std::string& title,
                                       const std::string& initial);
    std::string chooseFile(const std::string& path, bool save);
    int selectedDevice() const;
    void setSelectedDevice(int index);
    bool codeMemChecked() const;
    bool dataMemChecked() const;
    void setCodeMemChecked(bool checked);
    void setDataMemChecked(bool checked);
    bool fuseChecked(FuseControl control) const;
    void setFuseChecked(FuseControl control, bool checked);
    bool menuChecked(int command) const;
    void checkMenuItem(int command, bool checked);
    void checkMenuRadioItem(int first, int last, int chosen);
    bool hexViewRunning() const { return hexViewRunning_; }
    void refreshHexView();
    void startHexView();
    void quit();

    // The widgets, for the screenshot tool and the tests.
    QWidget* client() const { return client_; }
    QAbstractButton* control(Control control) const;
    QAbstractButton* fuseButton(FuseControl control) const;
    // The fuse row of the chips whose configuration fields are not the
    // first chips' seven controls (shown only while one is selected).
    FieldRow* fieldRow() const { return fieldRow_; }
    // Where the logo is drawn, in the client area.
    QRect logoRect() const;
    QGroupBox* groupBox() const { return groupBox_; }
    QComboBox* deviceList() const { return deviceList_; }
    QStatusBar* statusBarWidget() const { return statusBar_; }
    QString statusText() const;
    QProgressBar* progressBar() const { return progressBar_; }
    QAction* menuAction(int command) const;
    HexView* hexView() const { return hexView_; }

signals:
    // Quit, or the close box: the program's loop should end.
    void quitRequested();
    void busyChanged(bool busy);
    // The status bar has begun, or ended, showing a serial wait.
    void serialWaitShown(bool shown);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void showSerialWait(const QString& text);
    void endSerialWait();
    void runChipWork(std::function<void()> job);
    void setBusy(bool busy);
    // The close gave up a wait: what the work had done to the chip, in the
    // status bar and (unless a stop signal closed the window) in a box.
    void reportCutShort(const std::string& writtenSoFar);
    void showMark(int command);
    // Shows the fuse controls of the selected chip: the first chips' row, or
    // the field row made from the chip's configuration fields.
    void arrangeFuses();
    // The chip's factory calibration as last read, beside its fields.
    void showCalibration();
    // The selected chip's later configuration words (the second of a chip
    // of two) in the field row, and a click on one of their controls.
    const DeviceEntry& selectedRow() const;
    size_t laterWordOffset(size_t word) const;
    void showLaterWords();
    void clickLaterFuse(size_t word, FuseControl control, bool checked);
    // The order Tab visits the controls in, as they read: the fuse row,
    // the two rows of buttons, the two boxes, the device list.
    void orderTabStops();
    void clickFuse(FuseControl control);
    // "Enable Save and Verify": the commands and their controls on or off.
    void applySaveAndVerify();
    void applyWindowSettings();
    // Turns one of the window's own settings over and keeps it in its file.
    void toggleWindowSetting(bool WindowSettings::*setting);

    State& state_;
    QtUserInterface& ui_;
    Dialogs& dialogs_;
    CommandContext context_;
    WindowSettings settings_;
    std::string settingsFile_;

    QWidget* client_ = nullptr;
    ControlPane* pane_ = nullptr;
    QMenuBar* menu_ = nullptr;
    std::map<int, QAction*> actions_;
    std::map<int, bool> marks_;  // the check marks by command id, items or not
    std::map<Control, QAbstractButton*> controls_;
    QGroupBox* groupBox_ = nullptr;
    FieldRow* fieldRow_ = nullptr;
    const ConfigField* shownFields_ = nullptr;
    QComboBox* deviceList_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPointer<HexView> hexView_;
    bool hexViewRunning_ = false;
    bool busy_ = false;
    bool closePending_ = false;
    bool closedBySignal_ = false;
    std::string cutShortReport_;

    // The serial wait being shown, and what it covered.
    bool serialWaitShown_ = false;
    QString textBeforeWait_;
    bool barBeforeWait_ = false;
    // Set on the window thread, read by the worker's waits: the wait shown,
    // and every later one of the same work, ends at once.
    std::shared_ptr<std::atomic<bool>> giveUpWait_ = std::make_shared<std::atomic<bool>>(false);
    SerialOpener unwatchedOpener_;
    bool serialWatched_ = false;

    // Last, so that it ends first: no job outlives the window.
    std::unique_ptr<ChipWorker> worker_;
};

}  // namespace burnet
