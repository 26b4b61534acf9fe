// The one interface between the library's exports and a modem.
//
// The virtual modem implements it; a backend for real modems (AT commands
// over the serial port) can implement it beside it. Every call returns 0 or
// an RZ_ERR_ code. Calls may come from any thread at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostAPI.h"

namespace hostapi {

class IModemBackend {
public:
    virtual ~IModemBackend() = default;

    virtual uint32_t Load() = 0;
    virtual void Shutdown() = 0;

    // Device
    virtual uint32_t GetDevStatus(uint32_t* status) = 0;
    virtual uint32_t GetCommPort(bool diag, uint32_t* port) = 0;
    virtual uint32_t PowerManagement(uint32_t mode) = 0;

    // Service, card and PIN
    virtual uint32_t GetMsStatus(uint32_t* available) = 0;
    virtual uint32_t GetSimStatus(uint32_t* status) = 0;
    virtual uint32_t GetSrvStatus(uint32_t* status) = 0;
    virtual uint32_t GetSystemMode(uint32_t* mode) = 0;
    virtual uint32_t GetRssi(SRssiType* rssi) = 0;
    virtual uint32_t GetHomePlmn(SPlmnType* plmn) = 0;
    virtual uint32_t GetPlmnList(SPlmnType* list, uint32_t capacity, uint32_t* count) = 0;
    virtual uint32_t SelectPlmn(const SPlmnType& plmn) = 0;
    virtual uint32_t GetManualRegState(uint32_t* state) = 0;
    virtual uint32_t GetNetConfig(SNetConfigType* config) = 0;
    virtual uint32_t SetNetConfig(const SNetConfigType& config) = 0;
    virtual uint32_t GetPinStatusEx(uint8_t* status, uint8_t* flag, uint8_t* pukLeft, uint8_t* attempts) = 0;
    virtual uint32_t VerifyPin(const char* pin, uint8_t* status) = 0;
    virtual uint32_t ChangePin(const char* oldPin, const char* newPin) = 0;
    virtual uint32_t SetPinEnabled(const char* pin, bool enable) = 0;
    virtual uint32_t UnblockPin(const char* puk, const char* newPin, uint8_t* status) = 0;
    virtual uint32_t SkipVerifyPin() = 0;
    virtual uint32_t GetEsn(uint32_t* esn) = 0;
    virtual uint32_t GetFirmware(SFirmwareType* firmware) = 0;
    virtual uint32_t GetImsi(SImsiType* imsi) = 0;
    virtual uint32_t SetOffline() = 0;
    virtual uint32_t GetVolume(uint8_t kind, uint8_t* volume, uint8_t* max) = 0;
    virtual uint32_t SetVolume(uint8_t kind, uint8_t volume, uint8_t* max) = 0;
    virtual uint32_t GetMinLock(uint32_t* status) = 0;
    virtual uint32_t SwitchMsMode(uint32_t mode, uint32_t param) = 0;
    virtual uint32_t ResetMs() = 0;
    virtual uint32_t ClearLogEventMask() = 0;

    // Short messages (indexes are unique across both stores)
    virtual uint32_t SendSms(const SSmsSendType& msg) = 0;
    virtual uint32_t ReadSms(uint32_t index, SSmsMsgType* msg) = 0;
    virtual uint32_t DeleteSms(uint32_t index) = 0;
    virtual uint32_t MarkSmsRead(uint32_t index) = 0;
    virtual uint32_t SaveSms(uint8_t store, const SSmsMsgType& msg, uint32_t* index) = 0;
    virtual uint32_t ModifySms(uint32_t index, const SSmsMsgType& msg) = 0;
    virtual uint32_t GetSmsList(uint8_t store, std::vector<uint32_t>& indexes) = 0;
    virtual uint32_t GetSmsMemInfo(uint8_t store, uint32_t* total, uint32_t* used) = 0;
    virtual uint32_t GetSmsReady(uint8_t store, bool* ready) = 0;
    virtual uint32_t GetSmsBearer(uint32_t* bearer) = 0;
    virtual uint32_t SetSmsBearer(uint32_t bearer) = 0;
    virtual uint32_t GetSmsConfig(SSmsConfigType* config) = 0;
    virtual uint32_t SetSmsConfig(const SSmsConfigType& config) = 0;

    // Phonebooks
    virtual uint32_t GetPbList(uint8_t store, std::vector<uint32_t>& indexes) = 0;
    virtual uint32_t ReadPb(uint32_t index, SPbItemType* item) = 0;
    virtual uint32_t InsertPb(uint8_t store, const SPbItemType& item, uint32_t* index) = 0;
    virtual uint32_t ModifyPb(uint32_t index, const SPbItemType& item) = 0;
    virtual uint32_t DeletePb(uint32_t index) = 0;
    virtual uint32_t GetPbAbility(uint8_t store, uint32_t* total, uint32_t* used, uint32_t* nameMax) = 0;
    virtual uint32_t GetPbReady(uint8_t store, bool* ready) = 0;
    virtual uint32_t GetOtasp(SOtaspNumType* list, uint32_t capacity, uint32_t* count) = 0;

    // Voice calls; DTMF mode 0 burst, 1 start, 2 stop
    virtual uint32_t Dial(const char* number, uint32_t* call) = 0;
    virtual uint32_t Answer(uint32_t call) = 0;
    virtual uint32_t EndCall(uint32_t call) = 0;
    virtual uint32_t Flash(uint32_t call, const char* number) = 0;
    virtual uint32_t Dtmf(uint32_t call, char digit, int mode) = 0;
    virtual uint32_t GetCallInfo(uint32_t call, SCallInfoType* info) = 0;
    virtual uint32_t GetEmergencyList(uint32_t* count, SEmergencyNumType* list) = 0;

    // Data service
    virtual uint32_t GetDsState(uint32_t* state) = 0;
    virtual uint32_t GetDataCounter(SDsDataCounterType* counter) = 0;
    virtual uint32_t ClearDataCounter() = 0;
    // The data link over the modem port went up or down.
    virtual uint32_t SetDataLink(bool up) = 0;

    // Run-time commands of the control channel that concern the modem
    // (words already split); the answer line starts "OK" or "ERR".
    virtual std::string Command(const std::vector<std::string>& words) = 0;
    virtual std::string DtmfLog() = 0;
};

}  // namespace hostapi
