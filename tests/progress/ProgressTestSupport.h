// Shared pieces of the progress tests: the offscreen window layer and a window
// that records what it is sent or posted, answering the message hand-over.
#pragma once

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>

#include <functional>
#include <vector>

#include "HostAPI.h"

// A hidden top-level window that notes every program message (WM_USER and up).
// WM_SMS_SIM_RECORD is answered by `store`: it gets the entry and says whether
// it was stored; the window frees the block either way.
class OwnerWnd : public CWnd {
public:
    BOOL Make();
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    std::vector<MSG> Got(UINT message) const;
    std::vector<WPARAM> Params(UINT message) const;

    std::function<BOOL(const SSmsMsgType&)> store = [](const SSmsMsgType&) { return TRUE; };
    std::vector<SSmsMsgType> stored;
    std::vector<MSG> got;
};

// Pumps the test thread's queue until cond holds (FALSE after a generous limit).
bool PumpUntil(const std::function<bool()>& cond);
