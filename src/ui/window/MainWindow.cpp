// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/MainWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "chip/ConfigWordControls.h"
#include "chip/ConfigWordRules.h"
#include "chip/DeviceTable.h"
#include "chip/WrittenSoFar.h"
#include "chip/chipfile/LoadedChips.h"
#include "link/SerialLink.h"
#include "link/SerialLinkState.h"
#include "link/SlowReplyNotice.h"
#include "ui/window/FieldRow.h"
#include "ui/window/MainMenu.h"
#include "ui/window/QtUserInterface.h"
#include "ui/window/SmallCheckBox.h"

// Resources of a static library are registered by hand.
static void initBurnetResources() {
    Q_INIT_RESOURCE(burnet);
}

namespace burnet {

const ButtonRow kButtonTable[6] = {
    {"Read", 10, 120, Control::ReadButton},      {"Write", 130, 120, Control::WriteButton},
    {"Verify", 250, 120, Control::VerifyButton}, {"Load", 10, 90, Control::LoadButton},
    {"Save", 130, 90, Control::SaveButton},      {"Hex-View", 250, 90, Control::HexViewButton},
};

namespace {

const QColor kRedBrush(255, 32, 32);
const QColor kDropDownBlue(48, 48, 255);
constexpr int kScrollBarHeight = 16;  // the progress bar sits this far above the bottom
constexpr int kStatusBarHeight = 20;
// A serial wait's notice is longer than one line: the status bar grows over
// the disabled controls above it while the notice shows.
constexpr int kWaitStatusBarHeight = 48;
// Room around a longer notice's lines (the bar's frame, the label's margins).
constexpr int kWaitStatusBarMargin = 8;

// The boxes and radio buttons without text of their own, in creation order.
struct BoxRow {
    Control control;
    bool radio;
    int x, y, size;
};
const BoxRow kBoxTable[] = {
    {Control::CodeMemBox, false, 10, 162, 12}, {Control::DataMemBox, false, 130, 162, 12},
    {Control::LP, true, 10, 60, 14},           {Control::XT, true, 50, 60, 14},
    {Control::HS, true, 90, 60, 14},           {Control::RC, true, 130, 60, 14},
    {Control::PWRTE, false, 180, 60, 12},      {Control::WDTE, false, 270, 60, 12},
    {Control::CP, false, 350, 60, 12},
};

// The labels the window paints beside them (text top-left); the fuse
// controls' only while the selected chip has the first chips' seven.
struct LabelRow {
    const char* text;
    int x, y;
    bool fuse;
};
const LabelRow kLabelTable[] = {
    {"Code mem", 25, 158, false}, {"Data mem", 145, 158, false}, {"LP", 25, 56, true},
    {"XT", 65, 56, true},         {"HS", 105, 56, true},         {"RC", 145, 56, true},
    {"PWRTE", 195, 56, true},     {"WDTE", 285, 56, true},       {"CP", 365, 56, true},
};

// The first chips' seven fuse controls, in the order of their profile.
constexpr Control kClassicFuses[] = {Control::LP,    Control::XT,   Control::HS, Control::RC,
                                     Control::PWRTE, Control::WDTE, Control::CP};

// Whether a chip's configuration fields are the first chips' (a choice of
// four and three flags), which the window's own row of controls shows.
bool hasClassicControls(const ConfigWordFields& config) {
    return config.controls.size() == std::size(kClassicFuses) && config.fields.size() == 4 &&
           config.fields[0].values.size() == 4;
}

const QRect kGroupBoxRect(3, 43, 391, 37);
const QPoint kLogoPosition(20, 0);

void paintOn(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

// Arrow keys on one of the oscillator's radio buttons choose the next or
// the one before, as a group of radio buttons does; the click runs its rule.
class RadioArrows final : public QObject {
public:
    RadioArrows(QObject* parent, std::vector<QAbstractButton*> radios)
        : QObject(parent), radios_(std::move(radios)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int step = key == Qt::Key_Right || key == Qt::Key_Down ? 1
                         : key == Qt::Key_Left || key == Qt::Key_Up  ? -1
                                                                     : 0;
        const auto at = std::find(radios_.begin(), radios_.end(), watched);
        if (step == 0 || at == radios_.end()) {
            return false;
        }
        const int count = static_cast<int>(radios_.size());
        QAbstractButton* next = radios_[static_cast<size_t>(
            (static_cast<int>(at - radios_.begin()) + step + count) % count)];
        next->setFocus(Qt::TabFocusReason);
        next->click();
        return true;
    }

private:
    std::vector<QAbstractButton*> radios_;
};

// The surface the controls sit on: it paints the fuse row's red ground, the
// labels and the logo beneath them.
class ControlPane : public QWidget {
public:
    explicit ControlPane(QWidget* parent) : QWidget(parent), logo_(":/burnet/logo.png") {}

    QRect logoRect() const { return QRect(kLogoPosition, logo_.deviceIndependentSize().toSize()); }

    void showFuseLabels(bool shown) {
        if (shown != fuseLabels_) {
            fuseLabels_ = shown;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(kGroupBoxRect, kRedBrush);
        p.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        const QFontMetrics metrics(font());
        for (const LabelRow& label : kLabelTable) {
            if (label.fuse && !fuseLabels_) {
                continue;
            }
            p.drawText(label.x, label.y + metrics.ascent(), label.text);
        }
        p.drawPixmap(kLogoPosition, logo_);
    }

private:
    QPixmap logo_;
    bool fuseLabels_ = true;
};

MainWindow::MainWindow(State& state, QtUserInterface& ui, Dialogs& dialogs, std::string settingsDir)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      state_(state),
      ui_(ui),
      dialogs_(dialogs),
      context_{state, std::move(settingsDir)},
      worker_(std::make_unique<ChipWorker>()) {
    initBurnetResources();
    setObjectName("burnet");
    setWindowTitle(kWindowTitle);

    menu_ = buildMainMenu(this, actions_);
    setMenuBar(menu_);
    for (const auto& [command, action] : actions_) {
        const int id = command;
        connect(action, &QAction::triggered, this, [this, id] { chooseCommand(id); });
    }

    createControls();
    applyWindowSettings();
    setCentralWidget(client_);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui_.attach(this);
}

MainWindow::~MainWindow() {
    // A job still running may be waiting for this window; let it end first.
    while (busy_) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    worker_.reset();
    if (serialWatched_ && state_.serial != nullptr) {
        state_.serial->opener = std::move(unwatchedOpener_);
    }
    ui_.detach();
    delete hexView_;
}

void MainWindow::watchSerialLink(const std::string& device) {
    if (state_.serial == nullptr || serialWatched_) {
        return;
    }
    serialWatched_ = true;
    unwatchedOpener_ = state_.serial->opener;
    SlowReplyWatch watch;
    // Called by the worker during its wait; the window thread does the showing.
    watch.notice = [this](const std::string& text) {
        // A wait for "6P" may be a board that the opening of the port reset.
        const std::string shown =
            noticeOfEnteringProgramMode(text) ? text + "\n" + kResetByOpeningHint : text;
        ui_.mailbox().call([&] { showSerialWait(QString::fromStdString(shown)); });
    };
    watch.over = [this] { ui_.mailbox().call([&] { endSerialWait(); }); };
    watch.giveUp = [flag = giveUpWait_] { return flag->load(); };
    state_.serial->opener = withSlowReplyWatch(unwatchedOpener_, device, std::move(watch));
}

void MainWindow::showSerialWait(const QString& text) {
    if (!serialWaitShown_) {
        textBeforeWait_ = statusLabel_->text();
        barBeforeWait_ = progressBar_->isVisible();
    }
    serialWaitShown_ = true;
    progressBar_->hide();
    // As high as the wrapped text needs, over the controls above it.
    const QFontMetrics metrics(statusLabel_->font());
    const int textHeight =
        metrics
            .boundingRect(QRect(0, 0, statusLabel_->width(), kClientHeight), Qt::TextWordWrap, text)
            .height();
    const int height =
        std::clamp(textHeight + kWaitStatusBarMargin, kWaitStatusBarHeight, kClientHeight);
    statusBar_->setGeometry(0, kClientHeight - height, kClientWidth, height);
    statusBar_->raise();
    statusLabel_->setWordWrap(true);
    statusLabel_->setText(text);
    if (closePending_) {
        giveUpWait_->store(true);
    }
    emit serialWaitShown(true);
}

void MainWindow::endSerialWait() {
    if (!serialWaitShown_) {
        return;
    }
    serialWaitShown_ = false;
    statusLabel_->setWordWrap(false);
    statusBar_->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
    progressBar_->raise();
    statusLabel_->setText(textBeforeWait_);
    progressBar_->setVisible(barBeforeWait_);
    emit serialWaitShown(false);
}

void MainWindow::createControls() {
    client_ = new QWidget(this);
    client_->setFixedSize(kClientWidth, kClientHeight);
    paintOn(client_, menuBackgroundColour());

    pane_ = new ControlPane(client_);
    pane_->setGeometry(0, 0, kClientWidth, kClientHeight);

    groupBox_ = new QGroupBox(pane_);
    groupBox_->setGeometry(kGroupBoxRect);

    statusBar_ = new QStatusBar(client_);
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
    statusLabel_ = new QLabel(kWelcomeText, statusBar_);
    statusLabel_->setTextFormat(Qt::PlainText);
    statusBar_->addWidget(statusLabel_, 1);

    progressBar_ = new QProgressBar(client_);
    progressBar_->setGeometry(0, kClientHeight - kScrollBarHeight, kClientWidth, 40);
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(10);
    progressBar_->hide();

    deviceList_ = new QComboBox(pane_);
    deviceList_->setObjectName("deviceList");
    deviceList_->setGeometry(245, 160, 120, deviceList_->sizeHint().height());
    // A chip of the user's own chip files says where it comes from.
    const ChipSet& loaded = loadedChips();
    for (size_t i = 0; i < state_.devices.size(); ++i) {
        const DeviceEntry& row = state_.devices[i];
        deviceList_->addItem(row.name);
        if (i < loaded.rows().size() && std::string(loaded.rows()[i].name) == row.name &&
            loaded.origins()[i].user) {
            deviceList_->setItemData(static_cast<int>(i),
                                     QString::fromStdString("from " + loaded.origins()[i].file),
                                     Qt::ToolTipRole);
        }
    }
    deviceList_->setCurrentIndex(0);
    deviceList_->setFocusPolicy(Qt::StrongFocus);
    QPalette dropDown = deviceList_->view()->palette();
    for (auto role : {QPalette::Base, QPalette::Window}) {
        dropDown.setColor(role, kDropDownBlue);
    }
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        dropDown.setColor(role, Qt::white);
    }
    deviceList_->view()->setPalette(dropDown);
    deviceList_->view()->setAutoFillBackground(true);
    // Only a choice made by the person counts, not a selection set by code.
    connect(deviceList_, &QComboBox::activated, this, [this] { deviceChosen(); });

    for (const ButtonRow& row : kButtonTable) {
        auto* button = new QPushButton(row.label, pane_);
        button->setGeometry(row.x, row.y, 100, 25);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
        controls_[row.control] = button;
        const Control control = row.control;
        connect(button, &QPushButton::clicked, this, [this, control] { clickOn(control); });
    }

    for (const BoxRow& row : kBoxTable) {
        QAbstractButton* box;
        if (row.radio) {
            auto* radio = new QRadioButton(pane_);
            // Marked by the fuse rules alone, as the word says.
            radio->setAutoExclusive(false);
            box = radio;
        } else {
            box = new SmallCheckBox(pane_);
        }
        box->setGeometry(row.x, row.y, row.size, row.size);
        box->setFocusPolicy(Qt::StrongFocus);
        paintOn(box, kRedBrush);
        controls_[row.control] = box;
        const Control control = row.control;
        connect(box, &QAbstractButton::clicked, this, [this, control] { clickOn(control); });
    }
    std::vector<QAbstractButton*> radios;
    for (const Control c : {Control::LP, Control::XT, Control::HS, Control::RC}) {
        radios.push_back(controls_[c]);
    }
    auto* arrows = new RadioArrows(this, radios);
    for (QAbstractButton* radio : radios) {
        radio->installEventFilter(arrows);
    }
    // The other chips' fuse row, where the first chips' controls sit.
    fieldRow_ = new FieldRow(pane_, [this](FuseControl control) { clickFuse(control); });
    fieldRow_->setLaterClicked([this](size_t word, FuseControl control, bool checked) {
        clickLaterFuse(word, control, checked);
    });
    fieldRow_->setGeometry(kGroupBoxRect);
    fieldRow_->hide();
    progressBar_->raise();
    // At start-up the keyboard's place is the pane itself, which shows no
    // frame: the window looks as it always has until Tab moves it.
    pane_->setFocusPolicy(Qt::ClickFocus);
    pane_->setFocus(Qt::OtherFocusReason);
    orderTabStops();
}

void MainWindow::orderTabStops() {
    std::vector<QWidget*> order{pane_};
    if (fieldRow_->isVisibleTo(pane_)) {
        for (QWidget* w : fieldRow_->focusOrder()) {
            order.push_back(w);
        }
    } else {
        for (const Control c : kClassicFuses) {
            order.push_back(controls_[c]);
        }
    }
    for (const Control c :
         {Control::LoadButton, Control::SaveButton, Control::HexViewButton, Control::ReadButton,
          Control::WriteButton, Control::VerifyButton, Control::CodeMemBox, Control::DataMemBox}) {
        order.push_back(controls_[c]);
    }
    order.push_back(deviceList_);
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
}

void MainWindow::arrangeFuses() {
    const ConfigWordFields& config = configWordFields(selectedDevice());
    const bool classic = hasClassicControls(config);
    for (const Control control : kClassicFuses) {
        controls_[control]->setVisible(classic);
    }
    pane_->showFuseLabels(classic);
    const std::span<const ChipConfigWord> words = selectedRow().configWords;
    if (!classic && config.fields.data() != shownFields_) {
        fieldRow_->showFields(
            config, words.size() > 1 ? words.subspan(1) : std::span<const ChipConfigWord>{});
    }
    shownFields_ = classic ? nullptr : config.fields.data();
    fieldRow_->setVisible(!classic);
    showLaterWords();
    orderTabStops();
}

const DeviceEntry& MainWindow::selectedRow() const {
    return deviceRow(state_.devices, selectedDevice());
}

// Where the image holds a later word of the selected chip: at its place
// from the base, in the layout the image is in now.
size_t MainWindow::laterWordOffset(size_t word) const {
    const DeviceEntry& row = selectedRow();
    const ImageLayout& now = state_.imageLayout;
    return now.configArea + 2 * size_t{row.configWords[word].address - row.layout.configBase};
}

void MainWindow::showLaterWords() {
    if (fieldRow_ == nullptr) {
        return;
    }
    const DeviceEntry& row = selectedRow();
    for (size_t w = 1; w <= fieldRow_->laterWords() && w < row.configWords.size(); ++w) {
        fieldRow_->showLaterWord(w, state_.image.word(laterWordOffset(w)));
    }
}

void MainWindow::clickLaterFuse(size_t word, FuseControl control, bool checked) {
    const DeviceEntry& row = selectedRow();
    if (busy_ || word >= row.configWords.size()) {
        showLaterWords();
        return;
    }
    const ConfigWordFields& fields = row.configWords[word].fields;
    const size_t at = laterWordOffset(word);
    const uint16_t value =
        normaliseWordValue(fields, applyControl(fields, state_.image.word(at), control, checked));
    state_.image.putWord(at, value);
    showLaterWords();
    refreshHexView();
}

void MainWindow::showCalibration() {
    if (fieldRow_ == nullptr) {
        return;
    }
    const CalibrationValues& v = state_.calibration;
    QString text;
    if (v.held) {
        auto hex = [](int32_t value) {
            return QString("0x%1").arg(value, 4, 16, QChar('0')).toUpper().replace("0X", "0x");
        };
        if (v.osccal >= 0) {
            text += "OSCCAL " + hex(v.osccal);
        }
        if (v.configBits >= 0) {
            text += " BG " + hex(v.configBits);
        }
        if (v.word >= 0) {
            text += " CAL " + hex(v.word);
        }
        if (v.nextWord >= 0) {
            text += " " + hex(v.nextWord);
        }
    }
    fieldRow_->setCalibrationText(text.trimmed());
}

void MainWindow::clickFuse(FuseControl control) {
    if (busy_) {
        return;
    }
    fuseControlClicked(context_, control);
}

void MainWindow::start() {
    startUp(context_);
    applyWindowSettings();
}

void MainWindow::useWindowSettings(const std::string& file) {
    settingsFile_ = file;
    settings_ = loadWindowSettings(file);
    applyWindowSettings();
}

void MainWindow::applyWindowSettings() {
    applySaveAndVerify();
    // Options, "Low-voltage programming": the chip work's entry.
    context_.state.lowVoltage = settings_.lowVoltage;
    checkMenuItem(kCmdLowVoltage, settings_.lowVoltage);
}

void MainWindow::applySaveAndVerify() {
    const bool on = settings_.saveAndVerify;
    context_.saveAndVerify = on;
    for (const Control c : {Control::SaveButton, Control::VerifyButton}) {
        controls_.at(c)->setEnabled(on);
    }
    for (const int command : {kCmdSave, kCmdSaveAs, kCmdVerify}) {
        menuAction(command)->setEnabled(on);
    }
    checkMenuItem(kCmdSaveAndVerify, on);
}

void MainWindow::toggleWindowSetting(bool WindowSettings::*setting) {
    settings_.*setting = !(settings_.*setting);
    applyWindowSettings();
    if (settingsFile_.empty()) {
        return;
    }
    std::string error;
    if (!saveWindowSettings(settingsFile_, settings_, error)) {
        statusLabel_->setText(QString::fromStdString("Error storing settings: " + error));
    }
}

void MainWindow::chooseCommand(int command) {
    showMark(command);  // the mark is the command's to change, not the click's
    if (busy_) {
        return;
    }
    if (command == kCmdSaveAndVerify) {
        toggleWindowSetting(&WindowSettings::saveAndVerify);
        return;
    }
    if (command == kCmdLowVoltage) {
        toggleWindowSetting(&WindowSettings::lowVoltage);
        return;
    }
    if (isChipWork(command)) {
        runChipWork([this, command] { runCommand(context_, command); });
    } else {
        runCommand(context_, command);
    }
}

void MainWindow::clickOn(Control control) {
    if (busy_) {
        return;
    }
    if (isChipWork(control)) {
        runChipWork([this, control] { clickControl(context_, control); });
    } else {
        clickControl(context_, control);
        showLaterWords();
    }
}

void MainWindow::deviceChosen() {
    if (busy_) {
        return;
    }
    state_.calibration = {};  // the last chip's
    showCalibration();
    arrangeFuses();
    deviceSelectionChanged(context_);
}

void MainWindow::runChipWork(std::function<void()> job) {
    // A wait given up for a close stays given up until this work; a close
    // ends the program, so no work comes after one.
    giveUpWait_->store(false);
    state_.operations.clear();
    setBusy(true);
    worker_->run([this, job = std::move(job)] {
        job();
        // One Read, Write or Erase holds the serial port from its first
        // operation to its last, and no longer.
        endSerialSession(state_);
        // A wait given up for a close failed the work: what it had done.
        const bool cutShort = giveUpWait_->load() && state_.sessionFailed != 0;
        std::string done =
            cutShort ? writtenSoFar(state_.operations, state_.imageLayout) : std::string();
        ui_.mailbox().post([this, done = std::move(done)] {
            if (!done.empty()) {
                reportCutShort(done);
            }
            setBusy(false);
        });
    });
}

void MainWindow::reportCutShort(const std::string& done) {
    cutShortReport_ = std::string(kStoppedByClose) + "\n\n" + done;
    statusLabel_->setText(kStoppedByClose);
    if (!closedBySignal_) {
        dialogs_.messageBox(cutShortReport_, "Burnet Info", BoxStyle::Information, this);
    }
}

void MainWindow::closeForStopSignal() {
    closedBySignal_ = true;
    close();
}

void MainWindow::setBusy(bool busy) {
    busy_ = busy;
    if (!busy) {
        showCalibration();
        showLaterWords();
    }
    if (!busy && closePending_) {
        // The work and its clean-up have ended: the close asked for meanwhile.
        QTimer::singleShot(0, this, [this] { close(); });
    }
    pane_->setEnabled(!busy);
    menu_->setEnabled(!busy);
    if (hexView_) {
        hexView_->setLive(busy);
    }
    emit busyChanged(busy);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A running operation is never cut off: the close waits for its end, so
    // that the chip leaves programming mode and the port is let go. Only a
    // serial programmer that has stopped answering is not waited for.
    if (busy_) {
        event->ignore();
        closePending_ = true;
        if (serialWaitShown_) {
            giveUpWait_->store(true);
        }
        return;
    }
    closePending_ = false;
    event->accept();
    quit();
}

void MainWindow::showStatusText(const char* text) {
    statusLabel_->setText(QString::fromLocal8Bit(text));
}

QString MainWindow::statusText() const {
    return statusLabel_->text();
}

void MainWindow::setProgress(uint16_t range, int32_t position) {
    // A range of 0 would turn Qt's bar into a busy indicator.
    progressBar_->setRange(0, std::max<int>(range, 1));
    progressBar_->setValue(std::clamp<int32_t>(position, 0, std::max<int>(range, 1)));
    // The view follows a Read as it fills the image.
    if (hexView_) {
        hexView_->canvas()->update();
    }
}

void MainWindow::showProgressBar(bool visible) {
    progressBar_->setVisible(visible);
}

BoxAnswer MainWindow::messageBox(const std::string& text, const std::string& title, BoxStyle style,
                                 bool owned) {
    return dialogs_.messageBox(text, title, style, owned ? this : nullptr);
}

std::optional<std::string> MainWindow::askText(const std::string& text, const std::string& title,
                                               const std::string& initial) {
    return dialogs_.askText(text, title, initial, this);
}

std::string MainWindow::chooseFile(const std::string& path, bool save) {
    return dialogs_.chooseFile(path, save, this);
}

int MainWindow::selectedDevice() const {
    return deviceList_->currentIndex();
}

void MainWindow::setSelectedDevice(int index) {
    deviceList_->setCurrentIndex(index >= 0 && index < deviceList_->count() ? index : -1);
    arrangeFuses();
}

bool MainWindow::codeMemChecked() const {
    return controls_.at(Control::CodeMemBox)->isChecked();
}

bool MainWindow::dataMemChecked() const {
    return controls_.at(Control::DataMemBox)->isChecked();
}

void MainWindow::setCodeMemChecked(bool checked) {
    controls_.at(Control::CodeMemBox)->setChecked(checked);
}

void MainWindow::setDataMemChecked(bool checked) {
    controls_.at(Control::DataMemBox)->setChecked(checked);
}

bool MainWindow::fuseChecked(FuseControl fuse) const {
    if (fieldRow_->isVisibleTo(pane_)) {
        return fieldRow_->checked(fuse);
    }
    return fuseButton(fuse)->isChecked();
}

void MainWindow::setFuseChecked(FuseControl fuse, bool checked) {
    if (fieldRow_->isVisibleTo(pane_)) {
        fieldRow_->setChecked(fuse, checked);
        return;
    }
    fuseButton(fuse)->setChecked(checked);
}

QRect MainWindow::logoRect() const {
    return pane_->logoRect();
}

QAbstractButton* MainWindow::control(Control control) const {
    const auto found = controls_.find(control);
    return found == controls_.end() ? nullptr : found->second;
}

QAbstractButton* MainWindow::fuseButton(FuseControl fuse) const {
    return control(*controlOfFuse(fuse));
}

QAction* MainWindow::menuAction(int command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

bool MainWindow::menuChecked(int command) const {
    const auto found = marks_.find(command);
    return found != marks_.end() && found->second;
}

void MainWindow::checkMenuItem(int command, bool checked) {
    marks_[command] = checked;
    showMark(command);
}

void MainWindow::checkMenuRadioItem(int first, int last, int chosen) {
    for (int command = first; command <= last; ++command) {
        marks_[command] = command == chosen;
        showMark(command);
    }
}

void MainWindow::showMark(int command) {
    QAction* action = menuAction(command);
    if (action == nullptr) {
        return;
    }
    // Only a marked item is checkable, so unmarked ones show no empty box.
    const bool marked = menuChecked(command);
    action->setCheckable(marked);
    action->setChecked(marked);
}

void MainWindow::refreshHexView() {
    if (hexView_) {
        hexView_->refresh();
    }
}

void MainWindow::startHexView() {
    if (hexViewRunning_) {
        return;
    }
    // Set before the view exists, so that no second click can open another.
    hexViewRunning_ = true;
    HexView::Hooks hooks;
    hooks.editsAllowed = [this] { return !busy_; };
    hooks.afterEdit = [this] {
        syncConfigWord(state_);
        showLaterWords();
    };
    hooks.layout = [this] { return state_.imageLayout; };
    hexView_ = new HexView(state_.image, std::move(hooks));
    if (const QScreen* on = screen()) {
        hexView_->fitInto(on->availableGeometry());
    }
    connect(hexView_, &HexView::closed, this, [this] { hexViewRunning_ = false; });
    hexView_->setLive(busy_);
    hexView_->show();
    hexView_->raise();
    hexView_->activateWindow();
}

void MainWindow::quit() {
    if (hexView_) {
        hexView_->close();
    }
    emit quitRequested();
}

}  // namespace burnet
