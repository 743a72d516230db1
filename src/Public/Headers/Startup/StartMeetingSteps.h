// The hosted-meeting sub-plug-in's init and unload steps, which its own library supplies (the
// bundle installs them); without them init answers true and unload does nothing.
#pragma once

struct StartMeetingSteps {
    bool (*init)() = nullptr; // true on success
    bool (*unload)() = nullptr;
};
void SetStartMeetingSteps(StartMeetingSteps steps);
