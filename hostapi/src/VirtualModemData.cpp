// The virtual modem: the data link and its traffic counters.
#include "VirtualModemImpl.h"

namespace hostapi::vmodem {

uint32_t VirtualModem::GetDsState(uint32_t* state) {
    Lock l(this);
    if (!Radio()) return RZ_ERR_NO_CARD;
    *state = m_dsState;
    return 0;
}

// While the link is up, dormant included, the "last" fields show the running connection, otherwise
// the one that ended. The stored totals hold ended connections, so the running one is added on
// top: 100 s stored and 20 s running give last 20 and total 120.
uint32_t VirtualModem::GetDataCounter(SDsDataCounterType* c) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    std::memset(c, 0, sizeof *c);
    bool up = m_dsState == RZ_DS_STATE_CONNECTED || m_dsState == RZ_DS_STATE_DORMANT;
    const SDsCurTrafficType& last = up ? m_traffic : m_lastTraffic;
    c->dwLastSeconds = last.dwConnectedSeconds;
    c->qwLastSent = last.qwBytesUp;
    c->qwLastReceived = last.qwBytesDown;
    c->dwTotalSeconds = m_totalSeconds + (up ? m_traffic.dwConnectedSeconds : 0);
    c->qwTotalSent = m_totalUp + (up ? m_traffic.qwBytesUp : 0);
    c->qwTotalReceived = m_totalDown + (up ? m_traffic.qwBytesDown : 0);
    return 0;
}

uint32_t VirtualModem::ClearDataCounter() {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    m_totalSeconds = 0;
    m_totalUp = m_totalDown = 0;
    m_lastTraffic = {};
    bool up = m_dsState == RZ_DS_STATE_CONNECTED || m_dsState == RZ_DS_STATE_DORMANT;
    if (up) {  // the running connection starts counting again
        // Just the counted amounts are cleared; rates and ceilings of the running link stay.
        m_traffic.dwConnectedSeconds = 0;
        m_traffic.qwBytesUp = m_traffic.qwBytesDown = 0;
    }
    SaveState();
    return 0;
}

uint32_t VirtualModem::SetDataLink(bool up) {
    Lock l(this);
    return DataLinkLocked(up);
}

uint32_t VirtualModem::DataLinkLocked(bool up) {
    if (up) {
        if (!SimUsable()) return RZ_ERR_NO_CARD;
        if (m_srv != RZ_SYS_SRV_STATUS_SRV) return RZ_ERR_NO_SERVICE;
        // Already up counts as success, with no second event and no second chain of ticks.
        if (m_dsState == RZ_DS_STATE_CONNECTED || m_dsState == RZ_DS_STATE_DORMANT) return 0;
        m_traffic = {};
        m_traffic.dwCeilingUp = m_upCeiling;
        m_traffic.dwCeilingDown = m_downCeiling;
        m_dsState = RZ_DS_STATE_CONNECTED;
        EmitU32(RZ_GROUP_DS, RZ_DS_EVENT_DS_STATE, m_dsState);
        // Voids a tick left from an earlier link. m_gen would not, as ending just the link leaves
        // it unchanged.
        ++m_linkGen;
        uint64_t link = m_linkGen;
        Later(kTrafficTickMs, [this, link] { TrafficTick(link); });
        return 0;
    }
    if (m_dsState == RZ_DS_STATE_IDLE) return 0;
    EndDataLink(true);
    return 0;
}

void VirtualModem::EndDataLink(bool announce) {
    ++m_linkGen;
    // The running figures must reach the last and total counters before m_traffic is cleared
    // below.
    m_lastTraffic = m_traffic;
    m_totalSeconds += m_traffic.dwConnectedSeconds;
    m_totalUp += m_traffic.qwBytesUp;
    m_totalDown += m_traffic.qwBytesDown;
    m_traffic = {};
    m_dsState = RZ_DS_STATE_IDLE;
    SaveState();
    if (announce) EmitU32(RZ_GROUP_DS, RZ_DS_EVENT_DS_STATE, m_dsState);
}

void VirtualModem::TrafficTick(uint64_t link) {
    // A stale tick ends its chain here by not scheduling another.
    if (link != m_linkGen) return;
    m_traffic.dwConnectedSeconds += 1;
    if (m_dsState == RZ_DS_STATE_CONNECTED) {
        std::uniform_int_distribution<int> jitter(80, 120);
        // The jitter is a percentage: a rate of 1000 gives 800 to 1200. The 64-bit product
        // matters, since 50,000,000 * 120 does not fit in 32 bits.
        m_traffic.dwRateUp = static_cast<uint32_t>(uint64_t(m_upRate) * jitter(m_random) / 100);
        m_traffic.dwRateDown = static_cast<uint32_t>(uint64_t(m_downRate) * jitter(m_random) / 100);
    } else {
        // A dormant link still counts seconds but moves no bytes.
        m_traffic.dwRateUp = m_traffic.dwRateDown = 0;
    }
    m_traffic.qwBytesUp += m_traffic.dwRateUp;
    m_traffic.qwBytesDown += m_traffic.dwRateDown;
    Emit(RZ_GROUP_DS, RZ_DS_EVENT_CUR_TRAFFIC, &m_traffic, sizeof m_traffic);
    Later(kTrafficTickMs, [this, link] { TrafficTick(link); });
}

}  // namespace hostapi::vmodem
