/*
 * HostAPI.h - the device library's calls, records, events and error codes.
 *
 * One definition shared by the library (hostapi/) and the program. The
 * library is the shared object "HostAPI.so" in the program folder.
 *
 * Conventions
 *  - Every export has C linkage and returns a BOOL8: 1 success, 0 failure.
 *  - A call that reports errors takes a uint32_t* last; on failure it stores
 *    one of the RZ_ERR_... codes there and leaves it alone on success.
 *    Three calls have no error word: SMSGetWMSStatus, PBGetPBMStatus and
 *    RZAPIGetVersion (their one argument is the result).
 *  - Records are packed to one byte, numbers little-endian. Records that hold
 *    only data have the sizes checked at the end of this file; the two list
 *    records hold a native (64-bit) pointer to memory of the library.
 *  - 8-bit texts (numbers, PINs) are NUL-terminated in the system code page;
 *    UCS-2 text is big-endian, inside records and in the wide-text arguments
 *    of the ...W calls (NUL-terminated there).
 *  - Every export may be called from any thread, also from inside an
 *    observer callback.
 *
 * Observers
 *  - Each group (DEV, SRV, PB, SMS, CM, DS) has <G>RegisterObserver and
 *    <G>UnRegisterObserver (observer, kind). Kind 1: an IRZNotify*; kind 2: an
 *    RZNotifyFunc. Registering the same observer twice in a group is a no-op
 *    that succeeds; unregistering an unknown one fails.
 *  - Observers may register before RZAPILoad and receive only the events of
 *    their group, in the order the device produced them, on the library's
 *    delivery thread. The data is valid only during the call (the library
 *    overwrites the buffer afterwards).
 *  - When UnRegisterObserver returns, no callback of that observer is running
 *    or will start (called from inside that observer's own callback it
 *    returns at once; the running callback is the last one).
 *  - Kind-2 callbacks get no length: every event's payload has the fixed size
 *    given in the event table below (RZ_EVENT_SIZE_...).
 *
 * Event payloads (the device's events always carry data; only a raw event
 * injected without bytes, see VMInjectEvent, comes with a null pointer)
 *  DEV 50082 MS_AVAILABLE, 50083 MS_UNAVAILABLE, 50120 DEVICE_INSERT,
 *      50121 DEVICE_REJECT: uint32_t, 0.
 *  SRV 50050 PLMN_ALL: uint32_t count, then count SPlmnType (after
 *      SRVGetPLMNList). 50051 RSSI: SRssiType (3). 50052 PLMN_ID: SPlmnType
 *      (90). 50053 ROAM_STATE: uint32_t 0 home / 1 roaming. 50054 SRV_STATE:
 *      one byte, RZ_SRV_STATUS_... 50055 SRV_DOMAIN: uint32_t
 *      RZ_SRV_DOMAIN_... 50057 SIM_STATE: uint32_t RZ_SIM_STATUS_... (the
 *      first byte is the status). 50058 SYS_MODE: uint32_t RZ_SYSMODE_...
 *      50059 MANUAL_REG: uint32_t 0 idle / 1 registering / 2 done / 3 failed.
 *      50060 STATUS_OTHER: uint32_t, 0. 50150 MIN_LOCK: uint32_t
 *      RZ_MINLOCK_... (first byte).
 *  PB  50030 READY: uint32_t, 0. 50031 READY_EX: uint32_t store (0 SIM, 1
 *      device).
 *  SMS 50040 SEND_RESULT: uint32_t; below 0x10000 sent (the message
 *      reference), else 0x10000 | cause. 50044 MSG_ARRIVED (stored on the SIM)
 *      and 50048 MSG_ARRIVED_EX (stored in modem memory): SSmsArrivedType (38).
 *      50045 MEM_FULL: uint32_t 0 SIM / 2 modem memory (the message was
 *      dropped). 50046 READY: uint32_t, 0. 50047 READY_EX: uint32_t store
 *      (0 SIM, 1 modem memory).
 *  CM  50019 NOTIFY, 50021 CALL_CONF, 50022 CONNECT: uint32_t call handle.
 *      50020 ORIG: SCallEventOrigType (8). 50023 END_EX: SCallEventEndType
 *      (12). 50024 INCOM, 50025 INCOM_CALLER_ID: SCallEventIncomType (37).
 *      50225 DISPLAY_INFO_ID: SCallDisplayInfoType (85).
 *  DS  50100 CUR_TRAFFIC: SDsCurTrafficType (37), once a (virtual) second
 *      while a data link is up. 50101 DS_STATE: uint32_t RZ_DS_STATE_...
 *
 * Order of events
 *  Start (RZAPILoad) and insertion: DEVICE_INSERT, MS_AVAILABLE, SIM_STATE;
 *  the modem-memory stores: PB READY_EX(1), SMS READY_EX(1); once the SIM is
 *  usable (PIN off or verified): PB READY, PB READY_EX(0), SMS READY,
 *  SMS READY_EX(0), then registration: SYS_MODE, SRV_STATE(2), PLMN_ID,
 *  ROAM_STATE, SRV_DOMAIN, RSSI. Removal: every call and the data link drop
 *  without events of their own, then DEVICE_REJECT (radio off: MS_UNAVAILABLE).
 *  Signal loss: each call ends (END_EX status 3, ex 100, cause 31), the data
 *  link goes down (DS_STATE 0), then SRV_STATE(0) and RSSI.
 *  Dial-out: CMDialOut returns the handle; ORIG, CALL_CONF, (the far end
 *  answers) CONNECT, ..., END_EX. Busy or no answer: ORIG, CALL_CONF, END_EX
 *  with status ex 100 and cause 17 (busy) or 19 (no answer).
 *  Incoming: INCOM; CMAnswer -> CONNECT; CMEndCall -> END_EX status 0;
 *  the caller gives up -> END_EX status 4. A second caller during a call:
 *  INCOM_CALLER_ID for the waiting call; CMSendFlashKey(h, "") takes it
 *  (NOTIFY for both calls follows; ending either ends both). Local end:
 *  CMEndCall -> END_EX status 1;
 *  far-end hang-up: END_EX status 3, ex 100, cause 16.
 *
 * Settings file "HostAPI.ini" beside the library (or the file named by the
 * environment variable NKDM_HOSTAPI_INI, or by VMSetFiles). Lines
 * "[Section]", "Key = Value"; '#' or ';' starts a comment line; unknown keys
 * are ignored; numbers are decimal (or 0x hexadecimal); lists separated by
 * ';'. Keys and defaults:
 *  [Device]  Present=1 RadioOn=1 ModemPort=3 DiagPort=4 Esn=0x8012A4F1
 *            Firmware= Hardware= TimeScale=1 (virtual seconds per real
 *            second; 0 stops the clock: only VMAdvanceTime moves it)
 *            StateFile=HostAPI.state  ControlSocket=1
 *  [SIM]     Present=1 Type=SIM|UIM PinEnabled=0 Pin=1234 Puk=12345678 (the
 *            card's factory codes, used only while no state file exists)
 *            Imsi= SmsCapacity=20 PbCapacity=250 PbNameMax=14 PbNumberMax=20
 *  [Modem]   SmsCapacity=100 PbCapacity=500 PbNameMax=30 PbNumberMax=32
 *  [Network] Service=2 SystemMode=5 Roaming=0 Domain=3 PlmnId=00101
 *            Operator=Virtual Net SignalLevel=80 SignalMin=40 SignalMax=100
 *            SignalPeriodMs=5000 (0: steady)
 *  [Sms]     ServiceCentre=+10000000000 SendDelayMs=1500 IncomingStore=NV|SIM
 *            NumberMax=20
 *  [Call]    RemoteAnswer=auto|manual AnswerDelayMs=2000 RingTimeoutMs=30000
 *            BusyNumbers= NoAnswerNumbers= Emergency=112;911;110;119;120
 *            Otasp=*228 NumberMax=32 MinLock=1 StepMs=300
 *  [Volume]  Max=5 Alert=2 Earpiece=3 Mic=5
 *  [Data]    UpRate=2000 DownRate=12000 UpCeiling=64000 DownCeiling=384000
 *
 * State file (default "HostAPI.state" beside the library, mode 0600): the
 * card (PIN and PUK as salted hashes, counters, PIN switch, SMS settings, the
 * SIM's messages and phonebook) and the modem memory (messages, phonebook,
 * data totals). Written after every change; the factory values of the
 * settings apply only while it is absent.
 *
 * Control commands: VMCommand below, or the tool "hostctl" over the socket
 * hostapi-<pid>.sock in $XDG_RUNTIME_DIR/nkdm (else /tmp/nkdm-<uid>), a
 * directory of mode 0700; only processes of the same user are answered. One
 * command a line; the answer is one line starting "OK" or "ERR". Commands:
 *  help | status
 *  device remove|insert          radio off|on          sim remove|insert
 *  signal <0-100> | signal lost | signal back       service <0|1|2>
 *  mode <n>   roam on|off   operator <plmn> <name...>   minlock <1-4>
 *  sms in [options] <number> <text...>: a message arrives (reply: the
 *    index of each part). Options: sim|nv (store), gsm|ucs2|8bit|ansi
 *    (coding 0|1|2 Latin-1|3 the bytes as given), parts <n> (n parts of the
 *    text), part <i>/<n> (part fields as given), report (status report),
 *    readreport (direction 2), unknown (direction 255), vm <count> (type 6),
 *    vmtext <count> (type 7), type <n>, read, time none | time <y-m-d>
 *    <h:m:s> (numbers as given), priority <n>, privacy <n>
 *  sms flood <n> [sim|nv] [number]   (n messages as fast as the store takes
 *    them; while it is full the network holds the rest back)
 *  sms result <code> | cause <n> | never | late <ms> [code]   (how the
 *    network answers the next send; 0 = the next message reference)
 *  sms store sim|nv [capacity <n> | notready | ready]
 *  sms config [set report|class|privacy|validity <n> | set sc [number]]
 *  call in <number> [withheld|unavailable]   (a caller; during a talk it
 *    waits: INCOM_CALLER_ID)   call waiting <number> (only during a talk)
 *  call second <number>          (a second caller offered with INCOM while
 *                                 another call is going on)
 *  call up <number> [seconds]    (a call already talking on the device,
 *                                 announced only by NOTIFY)
 *  call answer|hangup|busy|noanswer [handle]   (the far end)
 *  call notify [handle]          (NOTIFY for that handle)
 *  call display <voicemail count> <text...>
 *  call emergency|otasp [<numbers...> | none]  (the lists; none empties)
 *  call step [<ms>]              (dial-out steps; 0: ORIG and CALL_CONF
 *                                 come inside CMDialOut)   call list
 *  data up|down|dormant          (the data link; the later modem port uses it)
 *  fail <Export> <n> [code]      (the next n calls of that export fail;
 *                                 code defaults to 10000)
 *  fail <Export> call <n> [code] (only the n-th call from now fails)
 *  lists                         (index lists handed out, not released)
 *  calls <Export>                (calls of that export so far)
 *  store sim|nv fail <n> [code]  (the next n calls on that store fail)
 *  busy <n>                      (the next n store calls fail with 10000)
 *  timescale <x>   advance <ms>   event <id> [hex bytes]  (raw event)
 *  device disable|enable         (as the system's device manager does)
 *  port status | port next connect|busy|noanswer|nocarrier|error|silent [n]
 *  (results of the next dials on the modem port) | port clear
 *  port delay <ms> (ATD to its result) | port drop (the far end ends the
 *  data call: NO CARRIER)
 *
 * Modem port: while the device is there the library offers a
 * pseudo-terminal as the modem port ([Device] ModemPort is its number,
 * PortPty=0 turns it off), published as the link COM<n>.<pid> in the
 * control directory above. It answers AT, ATZ, ATE0/1, AT+IPR=<rate>, ATI,
 * ATD<number> (after [Port] DialDelayMs=300: CONNECT <rate> with the data
 * link up, or BUSY for [Port] BusyNumbers=, NO ANSWER for NoAnswerNumbers=,
 * NO CARRIER without service), ATH, ATO; online, "+++" returns to command
 * mode and the link ending by itself sends NO CARRIER. Identity for device
 * lists: [Device] FriendlyName=KESTRO Data Card Modem
 * HardwareIds=USB\VID_7A3C&PID_1001&MI_00;USB\VID_7A3C&PID_1001
 */
#ifndef HOSTAPI_H
#define HOSTAPI_H

#include <stdint.h>

#ifndef HOSTAPI_API
#define HOSTAPI_API __attribute__((visibility("default")))
#endif

typedef unsigned char BOOL8;

/* ------------------------------------------------------------------ events */
#define RZ_DEV_EVENT_MS_AVAILABLE       50082
#define RZ_DEV_EVENT_MS_UNAVAILABLE     50083
#define RZ_DEV_EVENT_DEVICE_INSERT      50120
#define RZ_DEV_EVENT_DEVICE_REJECT      50121

#define RZ_SRV_EVENT_PLMN_ALL           50050
#define RZ_SRV_EVENT_RSSI               50051
#define RZ_SRV_EVENT_PLMN_ID            50052
#define RZ_SRV_EVENT_ROAM_STATE         50053
#define RZ_SRV_EVENT_SRV_STATE          50054
#define RZ_SRV_EVENT_SRV_DOMAIN         50055
#define RZ_SRV_EVENT_SIM_STATE          50057
#define RZ_SRV_EVENT_SYS_MODE           50058
#define RZ_SRV_EVENT_MANUAL_REG         50059
#define RZ_SRV_EVENT_STATUS_OTHER       50060
#define RZ_SRV_EVENT_MIN_LOCK           50150

#define RZ_PBM_EVENT_READY              50030
#define RZ_PBM_EVENT_READY_EX           50031

#define RZ_WMS_EVENT_SEND_RESULT        50040
#define RZ_WMS_EVENT_MSG_ARRIVED        50044
#define RZ_WMS_EVENT_MEM_FULL           50045
#define RZ_WMS_EVENT_READY              50046
#define RZ_WMS_EVENT_READY_EX           50047
#define RZ_WMS_EVENT_MSG_ARRIVED_EX     50048

#define RZ_CALL_EVENT_NOTIFY            50019
#define RZ_CALL_EVENT_ORIG              50020
#define RZ_CALL_EVENT_CALL_CONF         50021
#define RZ_CALL_EVENT_CONNECT           50022
#define RZ_CALL_EVENT_END_EX            50023
#define RZ_CALL_EVENT_INCOM             50024
#define RZ_CALL_EVENT_INCOM_CALLER_ID   50025
#define RZ_CALL_EVENT_DISPLAY_INFO_ID   50225

#define RZ_DS_EVENT_CUR_TRAFFIC         50100
#define RZ_DS_EVENT_DS_STATE            50101

/* Payload sizes of the events that carry a plain number. */
#define RZ_EVENT_SIZE_U32               4
#define RZ_EVENT_SIZE_SRV_STATE         1

/* ------------------------------------------------------------- error codes */
#define RZ_ERR_DEVICE_BUSY              10000 /* busy (reading a message) */
#define RZ_ERR_SMS_SEND_FAILED          10001 /* no service, network refused */
#define RZ_ERR_SMS_SEND_REJECTED        10002 /* store or modem refused the part */
#define RZ_ERR_SMS_SEND_TIMEOUT         10003
#define RZ_ERR_INVALID_PARAM            10004 /* null pointer, bad store or kind */
#define RZ_ERR_NO_CARD                  10005 /* no device, or radio off */
#define RZ_ERR_NOT_LOADED               10006 /* RZAPILoad has not run */
#define RZ_ERR_NOT_SUPPORTED            10007
#define RZ_ERR_PB_NOT_FOUND             10101 /* no entry at that index */
#define RZ_ERR_PB_NAME_TOO_LONG         10102
#define RZ_ERR_PB_FULL                  10103
#define RZ_ERR_PB_NOT_READY             10104
#define RZ_ERR_NO_CALL                  10201 /* no such call to end or answer */
#define RZ_ERR_INVALID_NUMBER           10202
#define RZ_ERR_CALL_BUSY                10203 /* a call is already going on */
#define RZ_ERR_NUMBER_TOO_LONG          10204
#define RZ_ERR_NO_SERVICE               10205
#define RZ_ERR_CALL_NOT_ALLOWED         10206 /* emergency-only or MIN lock */
#define RZ_ERR_NO_SIM                   10301 /* no usable SIM */
#define RZ_ERR_WRONG_PIN                10302
#define RZ_ERR_WRONG_PUK                10303
#define RZ_ERR_PIN_BLOCKED              10304 /* PUK needed, or blocked for good */
#define RZ_ERR_PIN_STATE                10305 /* not allowed in this PIN state */
#define RZ_ERR_SMS_SEND_NETWORK         10501 /* network failure while sending */
#define RZ_ERR_SMS_SEND_NO_MEMORY       10502
#define RZ_ERR_SMS_WRONG_SC             10503 /* wrong service-centre number */
#define RZ_ERR_SMS_NOT_FOUND            10504
#define RZ_ERR_SMS_NOT_READY            10505
#define RZ_ERR_SMS_STORE_FULL           10508

/* ------------------------------------------------------------------ values */
#define RZ_GROUP_DEV 0
#define RZ_GROUP_SRV 1
#define RZ_GROUP_PB  2
#define RZ_GROUP_SMS 3
#define RZ_GROUP_CM  4
#define RZ_GROUP_DS  5

#define RZ_OBSERVER_INTERFACE 1 /* IRZNotify* */
#define RZ_OBSERVER_FUNCTION  2 /* RZNotifyFunc */

#define RZ_DEV_STATUS_ABSENT  0 /* DEVGetDevStatus */
#define RZ_DEV_STATUS_PRESENT 1

#define RZ_SIM_STATUS_NONE    0   /* SIM_STATE, SRVGetSimStatus */
#define RZ_SIM_STATUS_SIM     1   /* 1..5: a card is present */
#define RZ_SIM_STATUS_UIM     2
#define RZ_SIM_STATUS_ROMSIM  240 /* device-SIM binding: emergency calls only */
#define RZ_SIM_STATUS_UNKNOWN 241 /* not yet known; a SIM_STATE event follows */

#define RZ_PIN_STATUS_DISABLED 1   /* SRVGetPinStatusEx status byte */
#define RZ_PIN_STATUS_ENABLED  2   /* flag 1: verified, 0: PIN must be entered */
#define RZ_PIN_STATUS_PUK      3   /* PUK must be entered (flag 0) */
#define RZ_PIN_STATUS_BLOCKED  4   /* PUK used up: blocked for good */
#define RZ_PIN_STATUS_ROMSIM   240

#define RZ_SRV_STATUS_NONE    0
#define RZ_SRV_STATUS_LIMITED 1
#define RZ_SYS_SRV_STATUS_SRV 2 /* in service */

#define RZ_SRV_DOMAIN_NONE  0
#define RZ_SRV_DOMAIN_CS    1
#define RZ_SRV_DOMAIN_PS    2
#define RZ_SRV_DOMAIN_CS_PS 3

#define RZ_SYSMODE_NONE  0
#define RZ_SYSMODE_CDMA  2
#define RZ_SYSMODE_GSM   3
#define RZ_SYSMODE_HDR   4
#define RZ_SYSMODE_WCDMA 5
#define RZ_SYSMODE_HSPA  7

#define RZ_MINLOCK_NORMAL       1
#define RZ_MINLOCK_OUT_OF_RANGE 2
#define RZ_MINLOCK_LOCKED       3
#define RZ_MINLOCK_ACTIVATE     4 /* only "*228" may be dialled */

#define RZ_STORE_SIM 0 /* message and phonebook stores */
#define RZ_STORE_NV  1

#define RZ_VOLUME_ALERT    0 /* SRVGet/SetDeviceVolume kinds */
#define RZ_VOLUME_EARPIECE 2
#define RZ_VOLUME_MIC      3

#define RZ_DS_STATE_IDLE          0
#define RZ_DS_STATE_CONNECTING    1
#define RZ_DS_STATE_DORMANT       2
#define RZ_DS_STATE_CONNECTED     3
#define RZ_DS_STATE_DISCONNECTING 4

#define RZ_CALL_STATUS_SETUP    2 /* SCallInfoType.dwStatus */
#define RZ_CALL_STATUS_TALKING  3
#define RZ_CALL_STATUS_WAITING  4 /* a second incoming call during a call */
#define RZ_CALL_STATUS_INCOMING 5

#define RZ_CALL_END_REJECTED 0 /* SCallEventEndType.byEndStatus */
#define RZ_CALL_END_LOCAL    1
#define RZ_CALL_END_REMOTE   3
#define RZ_CALL_END_MISSED   4
#define RZ_CALL_END_EX_NORMAL 0 /* byEndStatusEx */
#define RZ_CALL_END_EX_CAUSE  100 /* a network cause is present */

#define RZ_CALL_TYPE_NORMAL    0 /* SCallEventOrigType.CallType */
#define RZ_CALL_TYPE_EMERGENCY 4
#define RZ_CALL_TYPE_OTASP     5

#define RZ_EMERGENCY_MAX 20
#define RZ_OTASP_MAX     11

/* ----------------------------------------------------------------- records */
#pragma pack(push, 1)

typedef struct SRssiType {
    uint16_t wRssi;   /* received level as a positive number of -dBm (75 = -75 dBm) */
    uint8_t byLevel;  /* signal as a percentage, 0..100 */
} SRssiType;

typedef struct SSmsTimeType {
    uint16_t wYear;
    uint8_t byMonth, byDay, byHour, byMinute, bySecond;
} SSmsTimeType;

typedef struct SSmsMsgType {
    uint8_t byMsgType;      /* 0 message, 1 status report, 5, 6, 7 */
    uint8_t byStatus;       /* 0 report read, 1 read, 2 unread, 3 sent, 4 draft */
    char szNumber[33];
    SSmsTimeType stTime;
    uint8_t byCoding;       /* 0 GSM 7-bit, 1 UCS-2 BE, 2 configured 8-bit, 3 8-bit */
    uint8_t byDirection;    /* 0 received, 1 originated, 2 read report, 255 unknown */
    uint32_t dwDataLen;
    uint8_t abyData[230];
    uint8_t byTotalParts;
    uint8_t byPartIndex;
    uint8_t byPriority;
    uint8_t byPrivacy;
    uint8_t abyReserved[46];
} SSmsMsgType;

/* A list the library fills and owns until SMSReleaseMsgList. */
typedef struct SSmsListType {
    uint32_t dwCount;
    uint32_t* pdwIndex;
} SSmsListType;

typedef struct SSmsArrivedType {
    uint32_t dwIndex;       /* index for SMSReadMsgEx / SMSDeleteMsg */
    uint8_t byStore;        /* RZ_STORE_SIM or RZ_STORE_NV */
    char szNumber[33];      /* sender */
} SSmsArrivedType;

typedef struct SSmsSendType {
    char szNumber[54];
    uint8_t byCoding;       /* 1 UCS-2 BE, 3 8-bit (0 GSM accepted too) */
    uint32_t dwDataLen;     /* 0..160 */
    uint8_t abyData[160];
    uint8_t abyReserved[48];
} SSmsSendType;

typedef struct SSmsConfigType {
    uint8_t byStatusReport;
    uint8_t byFlag;
    uint32_t dwClass;       /* priority */
    uint32_t dwPrivacy;
    uint32_t dwValidity;    /* seconds */
    char szSCNum[69];       /* service centre; an empty text keeps the current one */
} SSmsConfigType;

typedef struct SPbItemType {
    uint8_t abyName[66];
    uint32_t dwNameLen;
    uint8_t byCoding;       /* 0 and 3: one GSM default-alphabet code per byte; else UCS-2 BE */
    char szNumber[33];
} SPbItemType;

typedef struct SPbItemListType {
    uint32_t dwCount;
    uint32_t* pdwIndex;
} SPbItemListType;

typedef struct SCallEventOrigType {
    uint32_t hCall;
    uint32_t CallType;      /* RZ_CALL_TYPE_... */
} SCallEventOrigType;

typedef struct SCallEventEndType {
    uint32_t hCall;
    uint32_t dwDuration;    /* talk seconds */
    uint8_t byEndStatus;    /* RZ_CALL_END_... */
    uint8_t byEndStatusEx;
    uint8_t byCcCausePresent;
    uint8_t byCcCause;      /* 16 normal, 17 busy, 19 no answer, 28, 31 */
} SCallEventEndType;

typedef struct SCallEventIncomType {
    uint32_t hCall;
    char szCallNumber[25];
    uint8_t byPresentation; /* 0 valid, 1 withheld, 2 not available */
    uint8_t abyReserved[7];
} SCallEventIncomType;

typedef struct SCallDisplayInfoType {
    uint8_t byLength;       /* 0..64 */
    char achText[64];
    uint8_t byVoiceMailFlag;
    uint8_t byVoiceMailCount;
    uint8_t abyReserved[18];
} SCallDisplayInfoType;

typedef struct SCallInfoType {
    uint32_t Status;        /* RZ_CALL_STATUS_... */
    uint32_t dwReserved;
    uint32_t Type;          /* RZ_CALL_TYPE_... */
    char Num[33];
    uint32_t Duration;
    uint8_t Direction;      /* 1 outgoing, 0 incoming */
    uint8_t byPresentation;
    uint8_t abyReserved[2];
} SCallInfoType;

typedef struct SEmergencyNumType {
    char szNumber[32];
} SEmergencyNumType;

typedef struct SOtaspNumType {
    uint8_t byLength;       /* 0..32 */
    char achNumber[32];     /* not NUL-terminated */
} SOtaspNumType;

/* First direction = sent (up), second = received (down). */
typedef struct SDsCurTrafficType {
    uint32_t dwConnectedSeconds;
    uint8_t byReserved;
    uint32_t dwRateUp;      /* bytes per second */
    uint32_t dwRateDown;
    uint64_t qwBytesUp;
    uint64_t qwBytesDown;
    uint32_t dwCeilingUp;
    uint32_t dwCeilingDown;
} SDsCurTrafficType;

typedef struct SDsDataCounterType {
    uint32_t dwLastSeconds;   /* last (or current) connection */
    uint64_t qwLastSent;
    uint64_t qwLastReceived;
    uint32_t dwTotalSeconds;  /* since the last clear */
    uint64_t qwTotalSent;
    uint64_t qwTotalReceived;
} SDsDataCounterType;

typedef struct SRZVersionType {
    uint32_t dwMajor, dwMinor, dwBuild, dwReserved;
    char szVersion[16];
} SRZVersionType;

typedef struct SFirmwareType {
    char szSoftware[40];
    char szHardware[40];
} SFirmwareType;

typedef struct SPlmnType {
    char szPlmnId[10];      /* MCC and MNC, e.g. "00101" */
    char szName[80];        /* operator name */
} SPlmnType;

typedef struct SNetConfigType {
    uint32_t dwModePref;    /* 0 automatic, else an RZ_SYSMODE_ value */
    uint32_t dwBandPref;
    uint32_t dwRoamPref;    /* 0 off, 1 on */
    uint32_t dwDomainPref;  /* RZ_SRV_DOMAIN_... */
} SNetConfigType;

typedef struct SImsiType {
    char szImsi[16];
} SImsiType;

#pragma pack(pop)

/* --------------------------------------------------------------- observers */
typedef void (*RZNotifyFunc)(uint32_t dwEventId, void* pData);

#ifdef __cplusplus
class IRZNotify {
public:
    virtual void OnRZNotify(uint32_t dwIgnored, uint32_t dwEventId, const unsigned char* pData,
                            uint32_t dwLength) = 0;
protected:
    ~IRZNotify() = default;
};
#endif

/* ----------------------------------------------------------------- exports
 * HOSTAPI_EXPORTS(X, O) lists the 104 exports in their groups: X for a
 * required one, O for an optional one, each as (name, parameter list). The
 * loader builds its table from this list. */
#define HOSTAPI_EXPORTS(X, O) \
    /* library */ \
    X(RZAPILoad, (uint32_t* pdwErr)) \
    X(RZAPIGetVersion, (SRZVersionType* pVersion)) \
    X(DebugViewOpen, (uint32_t dwOpen)) \
    /* DEV */ \
    X(DEVGetDevStatus, (uint32_t* pdwStatus, uint32_t* pdwErr)) \
    X(DEVGetModemCommPort, (uint32_t* pdwPort, uint32_t* pdwErr)) \
    X(DEVGetDiagCommPort, (uint32_t* pdwPort, uint32_t* pdwErr)) \
    X(DEVRegisterObserver, (void* pObserver, uint32_t dwKind)) \
    O(DEVUnRegisterObserver, (void* pObserver, uint32_t dwKind)) \
    O(DEVPowerManagement, (uint32_t dwMode /* 0 the host sleeps, 1 it resumed */, uint32_t* pdwErr)) \
    /* SRV */ \
    X(SRVGetMSStatus, (uint32_t* pdwAvailable, uint32_t* pdwErr)) \
    X(SRVGetSimStatus, (uint32_t* pdwStatus, uint32_t* pdwErr)) \
    X(SRVGetSrvStatus, (uint32_t* pdwStatus, uint32_t* pdwErr)) \
    X(SRVGetSystemMode, (uint32_t* pdwMode, uint32_t* pdwErr)) \
    X(SRVGetCurRSSI, (SRssiType* pRssi, uint32_t* pdwErr)) \
    X(SRVGetHomePLMN, (SPlmnType* pPlmn, uint32_t* pdwErr)) \
    X(SRVGetPLMNList, (SPlmnType* pList, uint32_t dwCapacity, uint32_t* pdwCount, uint32_t* pdwErr)) \
    X(SRVSelectCurPlmn, (SPlmnType plmn, uint32_t* pdwErr)) \
    X(SRVGetManualRegState, (uint32_t* pdwState, uint32_t* pdwErr)) \
    X(SRVGetNetConfiguration, (SNetConfigType* pConfig, uint32_t* pdwErr)) \
    X(SRVSetNetConfiguration, (const SNetConfigType* pConfig, uint32_t* pdwErr)) \
    X(SRVGetPinStatus, (uint32_t* pdwStatus, uint32_t* pdwErr)) \
    /* status, flag, PUK attempts left, attempts left of the code now needed */ \
    X(SRVGetPinStatusEx, (uint32_t dwReserved, unsigned char* pbyStatus, unsigned char* pbyFlag, \
                          unsigned char* pbyPukLeft, unsigned char* pbyAttempts, uint32_t* pdwErr)) \
    X(SRVVerifyPin, (uint32_t dwReserved, const char* pszPin, unsigned char* pbyStatus, uint32_t* pdwErr)) \
    X(SRVChangePin, (uint32_t dwReserved, const char* pszOldPin, const char* pszNewPin, uint32_t* pdwErr)) \
    X(SRVEnablePin, (uint32_t dwReserved, const char* pszPin, uint32_t* pdwErr)) \
    X(SRVDisablePin, (uint32_t dwReserved, const char* pszPin, uint32_t* pdwErr)) \
    X(SRVUnblockPin, (uint32_t dwReserved, const char* pszPuk, const char* pszNewPin, \
                      unsigned char* pbyStatus, uint32_t* pdwErr)) \
    O(SRVSkipVerifyPin, (uint32_t* pdwErr)) \
    X(SRVGetESN, (uint32_t* pdwEsn, uint32_t* pdwErr)) \
    X(SRVGetFirmwareVersion, (SFirmwareType* pFirmware, uint32_t* pdwErr)) \
    X(SRVGetImsiInfo, (SImsiType* pImsi, uint32_t* pdwErr)) \
    X(SRVSetOffline, (uint32_t* pdwErr)) \
    X(SRVGetDeviceVolume, (unsigned char byKind, unsigned char* pbyVolume, unsigned char* pbyMax, \
                           uint32_t* pdwErr)) \
    X(SRVSetDeviceVolume, (unsigned char byKind, unsigned char byVolume, unsigned char* pbyMax, \
                           uint32_t* pdwErr)) \
    X(SRVGetMINLockStatus, (uint32_t* pdwStatus, uint32_t* pdwErr)) \
    /* mode 0 power down, 1 online; the second value is passed through */ \
    X(SRVSwitchMsMode, (uint32_t dwMode, uint32_t dwParam, uint32_t* pdwErr)) \
    X(SRVResetMs, (uint32_t* pdwErr)) \
    O(SRVClearLogEventMask, (uint32_t* pdwErr)) \
    X(SRVRegisterObserver, (void* pObserver, uint32_t dwKind)) \
    X(SRVUnRegisterObserver, (void* pObserver, uint32_t dwKind)) \
    /* SMS */ \
    O(SMSSendMsg, (const SSmsSendType* pMsg, uint32_t* pdwErr)) \
    X(SMSSendMsgA, (const char* pszNumber, const char* pszText, uint32_t* pdwErr)) \
    X(SMSSendMsgW, (const char* pszNumber, const char16_t* pszText, uint32_t* pdwErr)) \
    X(SMSReadMsgEx, (uint32_t dwIndex, SSmsMsgType* pMsg, uint32_t* pdwErr)) \
    X(SMSDeleteMsg, (uint32_t dwIndex, uint32_t* pdwErr)) \
    X(SMSMarkReaded, (uint32_t dwIndex, uint32_t* pdwErr)) \
    X(SMSGetTag, (uint32_t dwIndex, unsigned char* pbyTag, uint32_t* pdwErr)) \
    X(SMSSaveMsgEx, (unsigned char byStore, const SSmsMsgType* pMsg, uint32_t* pdwIndex, uint32_t* pdwErr)) \
    X(SMSSaveMsgToSimA, (const char* pszNumber, const char* pszText, uint32_t* pdwIndex, uint32_t* pdwErr)) \
    X(SMSSaveMsgToSimW, (const char* pszNumber, const char16_t* pszText, uint32_t* pdwIndex, uint32_t* pdwErr)) \
    X(SMSSaveMsgToNvA, (const char* pszNumber, const char* pszText, uint32_t* pdwIndex, uint32_t* pdwErr)) \
    X(SMSSaveMsgToNvW, (const char* pszNumber, const char16_t* pszText, uint32_t* pdwIndex, uint32_t* pdwErr)) \
    X(SMSModifyMsgToSimA, (uint32_t dwIndex, const char* pszNumber, const char* pszText, uint32_t* pdwErr)) \
    X(SMSModifyMsgToSimW, (uint32_t dwIndex, const char* pszNumber, const char16_t* pszText, uint32_t* pdwErr)) \
    X(SMSGetSimMsgList, (SSmsListType* pList, uint32_t* pdwErr)) \
    X(SMSGetNvMsgList, (SSmsListType* pList, uint32_t* pdwErr)) \
    X(SMSGetMsgList, (unsigned char byStore, SSmsListType* pList, uint32_t* pdwErr)) \
    X(SMSReleaseMsgList, (SSmsListType* pList, uint32_t* pdwErr)) \
    X(SMSGetMemInfo, (unsigned char byStore, uint32_t dwReserved, uint32_t* pdwTotal, uint32_t* pdwUsed, \
                      uint32_t* pdwErr)) \
    X(SMSGetWMSStatus, (uint32_t* pdwReady /* SIM store; no error word */)) \
    X(SMSGetWMSStatusEx, (unsigned char byStore, unsigned char* pbyReady, uint32_t* pdwErr)) \
    X(SMSGetWMSCapability, (unsigned char byStore, uint32_t* pdwCapacity, uint32_t* pdwErr)) \
    /* bearer: 0 circuit-switched preferred, 1 packet preferred, 2 CS only, 3 PS only */ \
    X(SMSGetWMSBear, (uint32_t* pdwBearer, uint32_t* pdwErr)) \
    X(SMSSetWMSBear, (uint32_t dwBearer, uint32_t* pdwErr)) \
    X(SMSGetWMSConfigurationEx, (SSmsConfigType* pConfig, uint32_t* pdwErr)) \
    X(SMSSetWMSConfigurationEx, (const SSmsConfigType* pConfig, uint32_t* pdwErr)) \
    X(SMSRegisterObserver, (void* pObserver, uint32_t dwKind)) \
    X(SMSUnRegisterObserver, (void* pObserver, uint32_t dwKind)) \
    /* PB */ \
    X(PBGetItemList, (SPbItemListType* pList, uint32_t* pdwErr)) \
    O(PBGetMemItemList, (unsigned char byStore, SPbItemListType* pList, uint32_t* pdwErr)) \
    X(PBReleaseItemList, (SPbItemListType* pList, uint32_t* pdwErr)) \
    X(PBReadItem, (uint32_t dwIndex, SPbItemType* pItem, uint32_t* pdwErr)) \
    X(PBInsertItem, (unsigned char byStore, uint32_t* pdwIndex, const SPbItemType* pItem, uint32_t* pdwErr)) \
    /* the ...A / ...W phonebook calls: SIM store unless a store is given; */ \
    /* A names are one byte per character (coding 0), W names UCS-2 (coding 1) */ \
    X(PBInsertItemA, (const char* pszName, const char* pszNumber, uint32_t* pdwIndex, uint32_t* pdwErr)) \
    X(PBInsertItemW, (const char16_t* pszName, const char* pszNumber, uint32_t* pdwIndex, uint32_t* pdwErr)) \
    O(PBInsertMemItemA, (unsigned char byStore, const char* pszName, const char* pszNumber, uint32_t* pdwIndex, \
                         uint32_t* pdwErr)) \
    O(PBInsertMemItemW, (unsigned char byStore, const char16_t* pszName, const char* pszNumber, \
                         uint32_t* pdwIndex, uint32_t* pdwErr)) \
    X(PBModifyItem, (uint32_t dwIndex, const SPbItemType* pItem, uint32_t* pdwErr)) \
    X(PBModifyItemA, (uint32_t dwIndex, const char* pszName, const char* pszNumber, uint32_t* pdwErr)) \
    X(PBModifyItemW, (uint32_t dwIndex, const char16_t* pszName, const char* pszNumber, uint32_t* pdwErr)) \
    X(PBDeleteItem, (uint32_t dwIndex, uint32_t* pdwErr)) \
    X(PBGetAbility, (uint32_t* pdwCapacity, uint32_t* pdwUsed, uint32_t* pdwNameMax, uint32_t* pdwErr)) \
    X(PBGetMemAbility, (unsigned char byStore, uint32_t* pdwTotal, uint32_t* pdwUsed, uint32_t* pdwNameMax, \
                        uint32_t* pdwErr)) \
    X(PBGetPBMStatus, (uint32_t* pdwReady /* SIM phonebook; no error word */)) \
    X(PBGetPBMStatusEx, (unsigned char byStore, unsigned char* pbyReady, uint32_t* pdwErr)) \
    X(PBGetOTASPNum, (SOtaspNumType* pList, uint32_t dwCapacity, uint32_t* pdwCount, uint32_t* pdwErr)) \
    X(PBRegisterObserver, (void* pObserver, uint32_t dwKind)) \
    X(PBUnRegisterObserver, (void* pObserver, uint32_t dwKind)) \
    /* CM */ \
    X(CMDialOut, (const char* pszNumber, uint32_t* phCall, uint32_t* pdwErr)) \
    X(CMAnswer, (uint32_t hCall, uint32_t* pdwErr)) \
    X(CMEndCall, (uint32_t hCall, uint32_t* pdwErr)) \
    X(CMSendFlashKey, (uint32_t hCall, const char* pszNumber, uint32_t* pdwErr)) \
    X(CMDtmfDial, (char chDigit, uint32_t hCall, uint32_t* pdwErr)) \
    O(CMDtmfDialEx, (uint32_t dwReserved, uint32_t dwMode /* 0 start, 1 stop */, char chDigit, uint32_t hCall, \
                     uint32_t* pdwErr)) \
    X(CMGetCallInfo, (uint32_t hCall, uint32_t* pdwStatus, uint32_t* pdwErr)) \
    X(CMGetCallInfoEx, (uint32_t hCall, SCallInfoType* pInfo, uint32_t* pdwErr)) \
    O(CMGetEmergencyCallList, (uint32_t* pdwCount, SEmergencyNumType* pList /* RZ_EMERGENCY_MAX */, \
                               uint32_t* pdwErr)) \
    X(CMRegisterObserver, (void* pObserver, uint32_t dwKind)) \
    X(CMUnRegisterObserver, (void* pObserver, uint32_t dwKind)) \
    /* DS */ \
    X(DSGetDSState, (uint32_t* pdwState, uint32_t* pdwErr)) \
    X(DSGetDataCounter, (SDsDataCounterType* pCounter, uint32_t* pdwErr)) \
    X(DSClearDataCounter, (uint32_t* pdwErr)) \
    X(DSRegisterObserver, (void* pObserver, uint32_t dwKind)) \
    X(DSUnRegisterObserver, (void* pObserver, uint32_t dwKind))

/* Control exports for tests and tools; the program never calls them. */
#define HOSTAPI_CONTROL_EXPORTS(X) \
    /* one control command (see the list above); the answer line goes to */ \
    /* pszReply (cut to dwReplySize - 1); TRUE when it starts with "OK" */ \
    X(VMCommand, (const char* pszCommand, char* pszReply, uint32_t dwReplySize)) \
    /* settings and state files to use (NULL: default); before RZAPILoad */ \
    X(VMSetFiles, (const char* pszSettings, const char* pszState)) \
    /* stops the modem and its threads, forgets everything in memory; a */ \
    /* later RZAPILoad starts afresh from the files. Observers stay. */ \
    X(VMShutdown, (void)) \
    /* virtual milliseconds per real millisecond, in thousandths: 1000 real */ \
    /* time, 0 stopped (only VMAdvanceTime moves the clock) */ \
    X(VMSetTimeScale, (uint32_t dwPermille)) \
    X(VMAdvanceTime, (uint32_t dwMilliseconds)) \
    /* waits until nothing due is pending and every event was delivered */ \
    X(VMWaitIdle, (uint32_t dwTimeoutMs)) \
    X(VMFailNext, (const char* pszExport, uint32_t dwCount, uint32_t dwErr)) \
    X(VMStoreFail, (unsigned char byStore, uint32_t dwCount, uint32_t dwErr)) \
    X(VMSetBusy, (uint32_t dwCount)) \
    X(VMIncomingSms, (unsigned char byStore, const char* pszNumber, const char* pszUtf8Text, uint32_t* pdwIndex)) \
    X(VMIncomingCall, (const char* pszNumber, unsigned char byPresentation, uint32_t* phCall)) \
    X(VMRemoteAnswer, (uint32_t hCall)) \
    X(VMRemoteHangUp, (uint32_t hCall)) \
    X(VMSetSignal, (unsigned char byLevel)) \
    X(VMSignalLoss, (unsigned char byLost)) \
    X(VMSetDevicePresent, (unsigned char byPresent)) \
    X(VMSetSimPresent, (unsigned char byPresent)) \
    /* the data link (PPP over the modem port) going up or down */ \
    X(VMSetDataLink, (unsigned char byUp)) \
    X(VMInjectEvent, (uint32_t dwGroup, uint32_t dwEventId, const unsigned char* pData, uint32_t dwLength)) \
    X(VMGetCallCount, (const char* pszExport, uint32_t* pdwCount)) \
    X(VMGetOpenLists, (uint32_t* pdwCount)) \
    /* path of this process's control socket */ \
    X(VMGetControlSocket, (char* pszPath, uint32_t dwSize)) \
    /* DTMF digits sent on calls since the start, oldest first */ \
    X(VMGetDtmfLog, (char* pszDigits, uint32_t dwSize)) \
    /* the system disabling (0) or enabling (1) the device: while disabled */ \
    /* the modem and its port are gone, as after a removal */ \
    X(VMSetDeviceEnabled, (unsigned char byEnabled)) \
    /* the device as the system's device list shows it: friendly name, */ \
    /* hardware ids one a line, plugged in, enabled, modem port number */ \
    X(VMGetDeviceInfo, (char* pszFriendlyName, uint32_t dwNameSize, char* pszHardwareIds, uint32_t dwIdsSize, \
                        unsigned char* pbyPresent, unsigned char* pbyEnabled, uint32_t* pdwPort)) \
    /* path that opens the modem port (the published link), "" while none */ \
    X(VMGetModemPortPath, (char* pszPath, uint32_t dwSize))

#define HOSTAPI_DECLARE_(name, params) HOSTAPI_API BOOL8 name params;
#define HOSTAPI_TYPEDEF_(name, params) typedef BOOL8(*PFN_##name) params;

#ifdef __cplusplus
extern "C" {
#endif
HOSTAPI_EXPORTS(HOSTAPI_DECLARE_, HOSTAPI_DECLARE_)
HOSTAPI_CONTROL_EXPORTS(HOSTAPI_DECLARE_)
HOSTAPI_EXPORTS(HOSTAPI_TYPEDEF_, HOSTAPI_TYPEDEF_)
HOSTAPI_CONTROL_EXPORTS(HOSTAPI_TYPEDEF_)
#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(SRssiType) == 3);
static_assert(sizeof(SSmsTimeType) == 7);
static_assert(sizeof(SSmsMsgType) == 328);
static_assert(sizeof(SSmsArrivedType) == 38);
static_assert(sizeof(SSmsSendType) == 267);
static_assert(sizeof(SSmsConfigType) == 83);
static_assert(sizeof(SPbItemType) == 104);
static_assert(sizeof(SCallEventOrigType) == 8);
static_assert(sizeof(SCallEventEndType) == 12);
static_assert(sizeof(SCallEventIncomType) == 37);
static_assert(sizeof(SCallDisplayInfoType) == 85);
static_assert(sizeof(SCallInfoType) == 53);
static_assert(sizeof(SEmergencyNumType) * RZ_EMERGENCY_MAX == 640);
static_assert(sizeof(SOtaspNumType) == 33);
static_assert(sizeof(SDsCurTrafficType) == 37);
static_assert(sizeof(SDsDataCounterType) == 40);
static_assert(sizeof(SRZVersionType) == 32);
static_assert(sizeof(SFirmwareType) == 80);
static_assert(sizeof(SPlmnType) == 90);
static_assert(sizeof(SSmsListType) == 4 + sizeof(void*));
static_assert(sizeof(SPbItemListType) == 4 + sizeof(void*));
#endif

#endif /* HOSTAPI_H */
