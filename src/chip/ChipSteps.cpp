#include "chip/ChipSteps.h"

#include "chip/ChipOperations.h"
#include "link/ProgrammerLink.h"
#include "platform/Clock.h"

namespace burnet {

void sendLoadConfigurationWord(State& s) {
    sendDataWord(s, kLoadConfigurationData);
}

void programLoadedWord(State& s, uint16_t word, uint32_t waitMs) {
    sendDataWord(s, word);
    sendCommand(s, kBeginProgramming);
    s.clock->sleepMs(waitMs);
}

int32_t readItem(State& s, uint8_t readCommand) {
    sendCommand(s, readCommand);
    return readDataWord(s);
}

void eraseAtConfigWord(State& s, uint32_t waitMs) {
    sendCommand(s, kEraseStep1);
    sendCommand(s, kEraseStep2);
    sendCommand(s, kBeginProgramming);
    s.clock->sleepMs(waitMs);
    sendCommand(s, kEraseStep1);
    sendCommand(s, kEraseStep2);
    s.clock->sleepMs(waitMs);
}

void bulkEraseFromConfiguration(State& s, uint32_t waitMs) {
    sendCommand(s, kBulkEraseProgram);
    s.clock->sleepMs(waitMs);
    sendCommand(s, kBulkEraseData);
    s.clock->sleepMs(waitMs);
}

void eraseChipAtConfigWord(State& s, const DeviceEntry& row, uint32_t waitMs) {
    switch (row.algorithm.erase) {
        case EraseSequence::ProtectionErase: eraseAtConfigWord(s, waitMs); return;
        case EraseSequence::BulkErases: bulkEraseFromConfiguration(s, waitMs); return;
    }
}

}  // namespace burnet
