#include "app/cli/CliRun.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/ConfigText.h"
#include "app/cli/DumpRows.h"
#include "app/cli/FastWriteReport.h"
#include "app/cli/HexText.h"
#include "app/cli/ImageFiles.h"
#include "app/cli/PortsReport.h"
#include "app/cli/TerminalUi.h"
#include "app/cli/VcdTrace.h"
#include "chip/ChipOperations.h"
#include "chip/ConfigWordControls.h"
#include "chip/FastWriteSession.h"
#include "chip/Sessions.h"
#include "files/BufferFiles.h"
#include "files/OptionsFile.h"
#include "hwtest/HardwareAids.h"
#include "link/SerialLink.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "platform/PpdevPort.h"
#include "platform/PrinterPortOpener.h"
#include "platform/TermiosSerialDevice.h"
#include "sim/SimPort.h"
#include "sim/serial/SimSerialDevice.h"

extern char** environ;

namespace burnet::cli {

namespace {

constexpr char kWriteQuestion[] =
    "You are about to write new data to the PIC.\n\nThis will overwrite the previous contents "
    "within the chip.\n\nAre you sure ?";
constexpr char kEraseQuestion[] =
    "This will delete all contents within the chip\n(Codemem, Datamem, Fuses) !\n\nAre you sure ?";
constexpr char kRequestTitle[] = "Burnet Request";
constexpr size_t kListedDifferences = 20;
constexpr size_t kWiringBytes = sizeof(WiringSetup);

// Everything one chip conversation needs: the time, the port, the state.
class ChipRig {
public:
    ChipRig(const CliOptions& o, const PortChoice& choice, const CliIo& io, TerminalUi& ui)
        : options_(o), choice_(choice) {
        if (isEmulatedPort(choice, io.lookup) && !o.realTime) {
            clock_ = std::make_unique<VirtualClock>();
        } else {
            clock_ = std::make_unique<SteadyClock>();
        }
        ports_ = std::make_unique<PortBank>(makeOpener(io));
        state_ = std::make_unique<State>(*clock_, *ports_, ui);
        State& s = *state_;
        s.portAddress = choice.portAddress;
        s.options = Options{};
        s.options.autoChipErase = o.noErase ? 0 : 1;
        s.options.confirmWriting = 1;
        if (choice.kind == PortKind::SerialCom3 || choice.kind == PortKind::SerialDevice) {
            SerialOpener opener = choice.kind == PortKind::SerialCom3
                                      ? sim::programmerSerialOpener(*clock_)
                                      : fixedTermiosSerialOpener(choice.path);
            serial_ = std::make_unique<SerialLinkState>(std::move(opener));
            s.serial = serial_.get();
        }
    }
    ~ChipRig() {
        if (state_) {
            closeSerialPort(*state_);
        }
    }
    ChipRig(const ChipRig&) = delete;
    ChipRig& operator=(const ChipRig&) = delete;

    State& state() { return *state_; }
    sim::SimPort* simPort() const { return sim_; }
    const TraceStart& traceStart() const { return traceStart_; }
    const SerialLinkState* serial() const { return serial_.get(); }

private:
    std::unique_ptr<PortIo> openSim(const std::string& value, PortOpenFailure& failure) {
        sim::SimSpec simSpec;
        std::string error;
        if (!sim::parseSimMapping(simMappingWithChip(value, options_.device), simSpec, error)) {
            failure.reason = error;
            return nullptr;
        }
        std::unique_ptr<PortIo> port = sim::openSimPort(simSpec, *clock_, failure);
        if (port) {
            sim_ = static_cast<sim::SimPort*>(port.get());
            sim_->chip().setLineLogging(!options_.traceFile.empty());
            traceStart_ = TraceStart{clock_->nowNs(), false, sim_->chip().dataLine(),
                                     sim_->chip().mclr() == sim::MclrLevel::Vpp};
        }
        return port;
    }

    PortOpener makeOpener(const CliIo& io) {
        switch (choice_.kind) {
            case PortKind::Sim:
                return [this](uint32_t, PortOpenFailure& failure) {
                    return openSim(choice_.simMapping, failure);
                };
            case PortKind::PrinterDevice:
                return [this](uint32_t, PortOpenFailure& failure) -> std::unique_ptr<PortIo> {
                    return PpdevPort::open(choice_.path, failure);
                };
            default: {
                PortEnvironment env = systemPortEnvironment();
                if (io.lookup) {
                    env.lookup = io.lookup;
                }
                return makePrinterPortOpener(
                    env, [this](const std::string& value, PortOpenFailure& failure) {
                        return openSim(value, failure);
                    });
            }
        }
    }

    const CliOptions& options_;
    PortChoice choice_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<PortBank> ports_;
    std::unique_ptr<SerialLinkState> serial_;
    std::unique_ptr<State> state_;
    sim::SimPort* sim_ = nullptr;
    TraceStart traceStart_;
};

std::string hex4(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

const char* deviceName(const State& s, int device) {
    return deviceRow(s.devices, device).name;
}

bool commandTouchesChip(const CliOptions& o) {
    const std::string& c = o.command;
    return c == "read" || c == "write" || c == "verify" || c == "erase" || c == "hwtest" ||
           c == "wiring" || (c == "dump" && o.files.empty()) ||
           (c == "config" && (o.files.empty() || o.toChip));
}

// Reads the chip as the Read command does, less the fuse controls' update:
// the configuration word stays as the chip holds it.
void readChipAsItIs(State& s, bool code, bool data) {
    const DeviceEntry& row = deviceRow(s.devices, s.ui->selectedDevice());
    s.sessionFailed = 0;
    setStatus(s, "Reading data from %s...", row.name);
    showStatus(s);
    s.clock->sleepMs(kSessionPauseMs);
    auto stage = [&](auto operation) {
        s.ui->setProgress(100, 0);
        s.ui->showProgressBar(true);
        operation();
        s.ui->showProgressBar(false);
        if (s.sessionFailed) {
            setStatus(s, "Operation aborted after error !!!");
        }
        showStatus(s);
    };
    if (code) {
        stage([&] { readCode(s, std::min<uint32_t>(row.codeWords, 1024)); });
        s.clock->sleepMs(kSessionPauseMs);
    }
    if (data && !s.sessionFailed) {
        stage([&] { readData(s); });
    }
    if (!s.sessionFailed) {
        stage([&] { readConfig(s); });
    }
}

class Runner {
public:
    Runner(const CliOptions& o, const CliIo& io)
        : o_(o),
          io_(io),
          ui_(TerminalStreams{io.in, io.err, io.inIsTerminal, io.errIsTerminal}, o.quiet, o.yes) {
        ui_.device = o.device;
        ui_.codeMem = !o.noCode;
        ui_.dataMem = !o.noData;
    }

    int run() {
        if (!parsePortChoice(o_.port, o_.device, choice_, problem_)) {
            return usage(problem_);
        }
        if (const int code = checkOptions(); code != kExitDone) {
            return code;
        }
        int result = dispatch();
        if (rig_) {
            result = finishRig(result);
        }
        return result;
    }

private:
    int usage(const std::string& text) {
        ui_.error(text);
        return kExitUsage;
    }
    int failed(const std::string& text) {
        ui_.error(text);
        return kExitFailed;
    }

    int checkOptions() {
        const std::string& c = o_.command;
        const size_t wanted = c == "convert"                                   ? 2
                              : (c == "read" || c == "write" || c == "verify") ? 1
                              : (c == "dump" || c == "config")                 ? o_.files.size()
                                                                               : 0;
        if (o_.files.size() != wanted) {
            return usage(c + " takes " + std::to_string(wanted) + " file name(s)");
        }
        if (o_.rawImage && (c == "read" || c == "convert") && isHexPath(o_.files.back())) {
            return usage("--format raw-image writes a binary image, but " + o_.files.back() +
                         " names a HEX file");
        }
        if (!o_.traceFile.empty()) {
            if (!commandTouchesChip(o_)) {
                return usage("--trace: " + c + " does no chip work to trace");
            }
            if (!isEmulatedPrinterPort(choice_, io_.lookup)) {
                return usage(
                    "--trace needs the emulated printer-port adapter (--port sim, or a "
                    "port mapped to sim)");
            }
        }
        if (c == "config") {
            if (!o_.fuseSettings.empty() && !parseFuseSettings(o_.fuseSettings, fuses_, problem_)) {
                return usage(problem_);
            }
            if (!o_.fuseSettings.empty() && o_.files.empty() && !o_.toChip) {
                return usage("config --set changes a FILE, or the chip with --to-chip");
            }
        }
        if ((c == "hwtest" || c == "wiring") &&
            (choice_.kind == PortKind::SerialCom3 || choice_.kind == PortKind::SerialDevice)) {
            return usage(c +
                         " works on the printer-port adapter only (--port lpt1, lpt2, lpt3, "
                         "0x378, /dev/parportN or sim)");
        }
        if ((c == "hwtest" || c == "wiring") && !io_.inIsTerminal) {
            return usage(c + " asks about the adapter as it goes: run it on a terminal");
        }
        if (!o_.wiringFile.empty()) {
            std::string bytes;
            if (!readSmallFile(o_.wiringFile, kWiringBytes, bytes, problem_)) {
                return failed(problem_);
            }
            if (bytes.size() != kWiringBytes) {
                return failed(o_.wiringFile + " is not a wiring file: it must hold exactly " +
                              std::to_string(kWiringBytes) + " bytes");
            }
            std::memcpy(&wiring_, bytes.data(), kWiringBytes);
        }
        // A trace that could not be written is found before any chip work.
        if (!o_.traceFile.empty() && !canWriteFileAt(o_.traceFile, problem_)) {
            return failed("--trace: " + problem_);
        }
        return kExitDone;
    }

    int dispatch() {
        const std::string& c = o_.command;
        if (c == "read")
            return readCommand();
        if (c == "write")
            return writeCommand();
        if (c == "verify")
            return verifyCommand();
        if (c == "erase")
            return eraseCommand();
        if (c == "dump")
            return dumpCommand();
        if (c == "config")
            return configCommand();
        if (c == "convert")
            return convertCommand();
        if (c == "hwtest" || c == "wiring")
            return aidCommand();
        if (c == "ports")
            return portsCommand();
        return usage("unknown command " + c);
    }

    State& rig() {
        if (!rig_) {
            rig_ = std::make_unique<ChipRig>(o_, choice_, io_, ui_);
            rig_->state().wiring = wiring_;
            fillAsErasedChip(rig_->state().image);
        }
        return rig_->state();
    }

    // After the command: the trace, and a chip file that could not be kept.
    int finishRig(int result) {
        if (const SerialLinkState* serial = rig_->serial()) {
            if (result != kExitDone && !serial->lastOpenFailure.reason.empty()) {
                const SerialOpenFailure& f = serial->lastOpenFailure;
                ui_.error("serial port " + (f.device.empty() ? std::string("com3") : f.device) +
                          ": " + f.reason);
            }
        }
        sim::SimPort* sim = rig_->simPort();
        if (sim && !sim->lastSaveError().empty()) {
            result = failed("the emulated chip's memory was not saved: " + sim->lastSaveError());
        }
        if (!o_.traceFile.empty()) {
            if (!sim) {
                return failed("--trace: the emulated adapter was never opened; " + o_.traceFile +
                              " not written");
            }
            const auto& log = sim->chip().lineLog();
            if (log.size() >= sim::kLineLogLimit) {
                ui_.note("the trace keeps only the newest " + std::to_string(log.size()) +
                         " line changes");
            }
            if (!writeWholeFile(o_.traceFile, vcdText(log, rig_->traceStart()), problem_)) {
                return failed(problem_);
            }
        }
        return result;
    }

    // Loads the command's file over the erased image; false after saying why.
    bool loadOverErased(State& s, const std::string& path) {
        const LoadResult loaded = loadImageFile(s, ui_, path);
        if (!loaded.ok) {
            ui_.error(loaded.message);
            return false;
        }
        return true;
    }

    // A scratch state for file work that touches no chip.
    // The image of the command's FILE, loaded over an erased chip, or of the
    // chip as read; nullptr after saying why neither could be had.
    template <typename ReadChip>
    State* fileOrChip(ReadChip readChip) {
        if (!o_.files.empty()) {
            State& s = fileState();
            return loadOverErased(s, o_.files[0]) ? &s : nullptr;
        }
        State& s = rig();
        readChip(s);
        if (s.sessionFailed) {
            failed("reading the chip failed");
            return nullptr;
        }
        return &s;
    }

    State& fileState() {
        if (!fileState_) {
            fileClock_ = std::make_unique<VirtualClock>();
            filePorts_ = std::make_unique<PortBank>(
                [](uint32_t, PortOpenFailure& failure) -> std::unique_ptr<PortIo> {
                    failure.reason = "no chip is used by this command";
                    return nullptr;
                });
            fileState_ = std::make_unique<State>(*fileClock_, *filePorts_, ui_);
            fillAsErasedChip(fileState_->image);
        }
        return *fileState_;
    }

    bool confirm(const char* question) {
        const BoxAnswer answer =
            ui_.messageBox(question, kRequestTitle, BoxStyle::OkCancelQuestion, true);
        return answer == BoxAnswer::Ok;
    }

    int notConfirmed(const std::string& what) {
        if (ui_.refusedQuestion()) {
            return usage(what +
                         " asks before it changes the chip: give --yes, or run it on a "
                         "terminal");
        }
        return failed(what + " cancelled; the chip was not touched");
    }

    SaveFormat saveFormat() const {
        return o_.rawImage ? SaveFormat::RawImage : SaveFormat::ByPath;
    }

    int readCommand() {
        State& s = rig();
        ReadSession(s);
        if (s.sessionFailed) {
            return failed("reading the chip failed; " + o_.files[0] + " was not written");
        }
        if (!saveImageFile(s, ui_, o_.files[0], saveFormat(), !o_.noCode, !o_.noData, problem_)) {
            return failed(problem_);
        }
        ui_.note("read the " + std::string(deviceName(s, o_.device)) + " into " + o_.files[0]);
        return kExitDone;
    }

    void warnAboutCodeBeyondDevice(const State& s, const NamedBytes& named) {
        const DeviceEntry& row = deviceRow(s.devices, o_.device);
        size_t beyond = 0;
        for (size_t i = 2 * size_t{row.codeWords}; i < kConfigArea; i += 2) {
            beyond += named[i] || named[i + 1];
        }
        if (beyond > 0) {
            ui_.note("warning: " + o_.files[0] + " holds " + std::to_string(beyond) +
                     " program words beyond the " + std::to_string(row.codeWords) + " of the " +
                     row.name + "; they are left out");
        }
    }

    int writeCommand() {
        State& files = fileState();
        const std::string& path = o_.files[0];
        if (!loadOverErased(files, path)) {
            return kExitFailed;
        }
        const NamedBytes named = namedBytes(files, !o_.noCode, !o_.noData, path);
        warnAboutCodeBeyondDevice(files, named);
        if (o_.fast) {
            return fastWrite(files, named);
        }
        bool holdsCells = false;
        for (size_t i = kDataArea; i < kChipBytes && isHexPath(path); ++i) {
            holdsCells = holdsCells || named[i];
        }
        State& s = rig();
        for (size_t i = 0; i < kImageSize; ++i) {
            s.image.put(i, files.image.at(i));
        }
        ui_.codeMem = !o_.noCode;
        ui_.dataMem = holdsCells && !o_.noData;
        WriteSession(s);
        if (ui_.refusedQuestion() || ui_.declinedQuestion()) {
            return notConfirmed("write");
        }
        if (s.sessionFailed) {
            if (s.lastVerify.happened) {
                ui_.error("verify error at " + hex4(s.lastVerify.address) + ": expected " +
                          hex4(s.lastVerify.expected) + ", read " +
                          hex4(static_cast<uint32_t>(s.lastVerify.read)));
            }
            return failed("writing the chip failed");
        }
        ui_.note("wrote " + path + " into the " + deviceName(s, o_.device));
        return kExitDone;
    }

    // write --fast: only the named locations the chip does not hold yet.
    int fastWrite(const State& files, const NamedBytes& namedBytes) {
        const std::string& path = o_.files[0];
        ImageMask named;
        for (size_t i = 0; i < kImageSize; ++i) {
            const bool code = i < kConfigArea;
            const bool data = i >= kDataArea;
            named[i] = namedBytes[i] && !(code && o_.noCode) && !(data && o_.noData);
        }
        State& s = rig();
        for (size_t i = 0; i < kImageSize; ++i) {
            s.image.put(i, files.image.at(i));
        }
        const FastWriteResult result = FastWriteSession(s, named);
        if (result.cancelled) {
            return notConfirmed("write");
        }
        if (result.eraseRefused) {
            return failed(fastWriteEraseReason(result.eraseNeed, deviceName(s, o_.device), path) +
                          ": it must be erased first, which --no-erase forbids; nothing was "
                          "written");
        }
        const std::vector<std::string> lines = fastWriteMismatchLines(result);
        for (size_t i = 0; i < lines.size() && i < kListedDifferences; ++i) {
            std::fprintf(io_.out, "%s\n", lines[i].c_str());
        }
        if (lines.size() > kListedDifferences) {
            std::fprintf(io_.out, "and %zu more differences\n", lines.size() - kListedDifferences);
        }
        std::fflush(io_.out);
        if (result.erased) {
            ui_.note(fastWriteEraseReason(result.eraseNeed, deviceName(s, o_.device), path) +
                     ": it was erased first");
        }
        ui_.note(fastWriteTally(result));
        if (!lines.empty()) {
            return failed("write --fast failed: " + std::to_string(lines.size()) +
                          (lines.size() == 1 ? " location does" : " locations do") +
                          " not read back what " + path + " holds");
        }
        if (s.sessionFailed) {
            return failed("writing the chip failed");
        }
        ui_.note("wrote " + path + " into the " + deviceName(s, o_.device));
        return kExitDone;
    }

    int verifyCommand() {
        State& files = fileState();
        const std::string& path = o_.files[0];
        if (!loadOverErased(files, path)) {
            return kExitFailed;
        }
        const NamedBytes named = namedBytes(files, !o_.noCode, !o_.noData, path);
        warnAboutCodeBeyondDevice(files, named);
        const uint32_t words = deviceRow(files.devices, o_.device).codeWords;
        auto wordNamed = [&](size_t offset) { return named[offset] || named[offset + 1]; };
        bool code = false, data = false;
        for (uint32_t w = 0; w < words && !o_.noCode; ++w) {
            code = code || wordNamed(codeOffset(w));
        }
        for (uint32_t c = 0; c < kDataCells && !o_.noData; ++c) {
            data = data || named[dataOffset(c)];
        }

        State& s = rig();
        readChipAsItIs(s, code, data);
        if (s.sessionFailed) {
            return failed("reading the chip failed; nothing was compared");
        }
        std::vector<std::string> differences;
        auto compareWord = [&](uint32_t address, size_t offset) {
            if (wordNamed(offset) && files.image.word(offset) != s.image.word(offset)) {
                differences.push_back(hex4(address) + ": file " + hex4(files.image.word(offset)) +
                                      ", chip " + hex4(s.image.word(offset)));
            }
        };
        if (code) {
            for (uint32_t w = 0; w < words; ++w) {
                compareWord(w, codeOffset(w));
            }
        }
        for (uint32_t a = 0x2000; a < 0x2080; ++a) {
            compareWord(a, configOffset(a));
        }
        if (data) {
            for (uint32_t c = 0; c < kDataCells; ++c) {
                const size_t at = dataOffset(c);
                if (named[at] && files.image.at(at) != s.image.at(at)) {
                    char line[64];
                    std::snprintf(line, sizeof line, "0x%04X: file 0x%02X, chip 0x%02X (cell %u)",
                                  0x2100 + c, files.image.at(at), s.image.at(at), c);
                    differences.push_back(line);
                }
            }
        }
        for (size_t i = 0; i < differences.size() && i < kListedDifferences; ++i) {
            std::fprintf(io_.out, "%s\n", differences[i].c_str());
        }
        if (differences.size() > kListedDifferences) {
            std::fprintf(io_.out, "and %zu more differences\n",
                         differences.size() - kListedDifferences);
        }
        std::fflush(io_.out);
        if (!differences.empty()) {
            return failed("verify failed: " + std::to_string(differences.size()) +
                          (differences.size() == 1 ? " location differs" : " locations differ") +
                          " from " + path);
        }
        ui_.note("the chip holds every location of " + path);
        return kExitDone;
    }

    int eraseCommand() {
        if (!confirm(kEraseQuestion)) {
            return notConfirmed("erase");
        }
        State& s = rig();
        s.sessionFailed = 0;
        eraseChip(s);
        if (s.sessionFailed) {
            return failed("the chip erase failed");
        }
        return kExitDone;
    }

    int dumpCommand() {
        State* s = fileOrChip([](State& chip) { ReadSession(chip); });
        if (!s) {
            return kExitFailed;
        }
        const std::string text = dumpImage(s->image, deviceRow(s->devices, o_.device).codeWords);
        std::fputs(text.c_str(), io_.out);
        std::fflush(io_.out);
        return kExitDone;
    }

    int writeConfigToChip(State& s) {
        if (!confirm(kWriteQuestion)) {
            return notConfirmed("config --to-chip");
        }
        s.sessionFailed = 0;
        writeConfig(s);
        if (s.sessionFailed) {
            if (s.lastVerify.happened) {
                ui_.error("verify error at " + hex4(s.lastVerify.address) + ": expected " +
                          hex4(s.lastVerify.expected) + ", read " +
                          hex4(static_cast<uint32_t>(s.lastVerify.read)));
            }
            return failed("writing the configuration words failed");
        }
        return kExitDone;
    }

    // The configuration word changed inside the file itself, nothing else.
    int rewriteFileConfigWord(const State& s, uint16_t word) {
        const std::string& path = o_.files[0];
        std::string bytes;
        if (!readSmallFile(path, 1 << 20, bytes, problem_)) {
            return failed(problem_);
        }
        if (isHexPath(path)) {
            bytes = withConfigWord(bytes, word);
        } else {
            if (o_.noData) {
                return failed("with --no-data " + path + " holds no configuration word");
            }
            const size_t at = (o_.noCode ? 0 : codePartLength(s, o_.device)) +
                              (configOffset(0x2007) - kConfigArea);
            if (bytes.size() < at + 2) {
                return failed(path + " is too short to hold the configuration word");
            }
            bytes[at] = static_cast<char>(word >> 8);
            bytes[at + 1] = static_cast<char>(word & 0xFF);
        }
        if (!writeWholeFile(path, bytes, problem_)) {
            return failed(problem_);
        }
        ui_.note("configuration word of " + path + " set to " + hex4(word));
        return kExitDone;
    }

    int configCommand() {
        State* s = fileOrChip([](State& chip) { readChipAsItIs(chip, false, false); });
        if (!s) {
            return kExitFailed;
        }
        ConfigWord word = readConfigWord(s->image);
        if (!fuses_.empty()) {
            word = applyFuseSettings(o_.device, word, fuses_);
        }
        std::fputs(describeConfigWord(o_.device, deviceName(*s, o_.device), word).c_str(), io_.out);
        std::fflush(io_.out);
        if (o_.toChip) {
            State& chip = rig();
            if (&chip != s) {
                for (size_t i = kConfigArea; i < kDataArea; ++i) {
                    chip.image.put(i, s->image.at(i));
                }
            }
            storeConfigWord(chip.image, word);
            return writeConfigToChip(chip);
        }
        if (!fuses_.empty()) {
            return rewriteFileConfigWord(*s, word.value());
        }
        return kExitDone;
    }

    int convertCommand() {
        State& s = fileState();
        fillWithZeros(s.image);
        const LoadResult loaded = loadImageFile(s, ui_, o_.files[0]);
        if (!loaded.loadedAny) {
            return failed(loaded.message + "; " + o_.files[1] + " was not written");
        }
        if (!saveImageFile(s, ui_, o_.files[1], saveFormat(), !o_.noCode, !o_.noData, problem_)) {
            return failed(problem_);
        }
        if (!loaded.ok) {
            return failed(loaded.message + " (" + o_.files[1] + " holds what was loaded)");
        }
        return kExitDone;
    }

    int aidCommand() {
        State& s = rig();
        ui_.waitOnNotices = true;
        if (o_.command == "hwtest") {
            HardwareTest(s);
            return s.ports->isOpen() ? kExitDone : failed("the printer port could not be opened");
        }
        WiringWizard(s);
        if (!s.ports->isOpen()) {
            return failed("the printer port could not be opened; brn.set was not changed");
        }
        if (ui_.refusedQuestion()) {
            return failed("the input ended before the last question; brn.set was not changed");
        }
        saveWiringSetup(s, ".");
        if (std::strcmp(s.statusText, kSetupSaved) != 0) {
            return failed(std::string(s.statusText));
        }
        return kExitDone;
    }

    int portsCommand() {
        PortEnvironment env = systemPortEnvironment();
        if (io_.lookup) {
            env.lookup = io_.lookup;
        }
        const std::string text =
            portsReport(env, portMappingsOf(io_.environment ? io_.environment : environ));
        std::fputs(text.c_str(), io_.out);
        std::fflush(io_.out);
        return kExitDone;
    }

    const CliOptions& o_;
    const CliIo& io_;
    TerminalUi ui_;
    PortChoice choice_;
    std::string problem_;
    std::vector<FuseSetting> fuses_;
    WiringSetup wiring_;
    std::unique_ptr<ChipRig> rig_;
    std::unique_ptr<VirtualClock> fileClock_;
    std::unique_ptr<PortBank> filePorts_;
    std::unique_ptr<State> fileState_;
};

}  // namespace

CliIo processIo() {
    CliIo io;
    io.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
    io.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    io.lookup = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    io.environment = environ;
    return io;
}

int runCli(const CliOptions& options, const CliIo& io) {
    Runner runner(options, io);
    return runner.run();
}

}  // namespace burnet::cli
