// The program's own window and thread messages, all WM_USER-based.
// One place for every number, so no two modules pick the same one by accident.
// The platform keeps its own messages below WM_USER.
#pragma once

#include <win/win.h>

// The numbers below are fixed against this base.
static_assert(WM_USER == 0x400);

#define WM_NONETCARD                   (WM_USER + 110)
#define WM_NETCARDINSERT               (WM_USER + 120)
#define WM_NETCARDENABLE               (WM_USER + 130)
#define WM_NETCARDDISABLE              (WM_USER + 140)
#define WM_NOSIMCARD                   (WM_USER + 150)
#define WM_LOCKSIMCARD                 (WM_USER + 160)
#define WM_SIMCARDOK                   (WM_USER + 170)
#define WM_NETNOTLOGON                 (WM_USER + 180)
#define WM_NETLOGON                    (WM_USER + 190)
#define WM_PBMREADY                    (WM_USER + 195)
#define WM_SENDSMS                     (WM_USER + 210)
#define WM_ORIGINATECALL               (WM_USER + 220)
#define WM_FETCHNUMBER                 (WM_USER + 230)
#define WM_SWITCHWINDOWS               (WM_USER + 240)
#define WM_BEFORESWITCH                (WM_USER + 250)
#define WM_ADDR_SIM_TO_PC              (WM_USER + 260)
#define WM_ADDR_MANAGE                 (WM_USER + 261)
#define WM_SMS_MANAGE                  (WM_USER + 262)
#define WM_ADDR_PC_TO_SIM              (WM_USER + 270)
#define WM_ADDR_IMPORT_CSV             (WM_USER + 280)
#define WM_ADDR_EXPORT_CSV             (WM_USER + 290)
#define WM_SMS_IMPORT_SIM              (WM_USER + 300)
#define WM_SMS_EXPORT_SIM              (WM_USER + 310)
#define WM_TRAYNOTIFY                  (WM_USER + 400)
#define WM_SMS_UNREAD_CHANGED          (WM_USER + 410)
#define WM_STATUS_INDICATOR            (WM_USER + 415)
#define WM_VOICEMAIL_COUNT             (WM_USER + 416)
#define WM_ADDR_SEARCH_START           (WM_USER + 417)
#define WM_ADDR_SEARCH_STOP            (WM_USER + 418)
#define WM_QUERY_STATUS_RECT           (WM_USER + 419)
#define WM_MISSED_CALLS_CHANGED        (WM_USER + 420)
#define WM_STATUS_RECT                 (WM_USER + 421)
#define WM_ADDR_SEARCH_DONE            (WM_USER + 422)
#define WM_ADDR_POPUP_SHOW             (WM_USER + 423)
#define WM_ADDR_LOAD_NEXT              (WM_USER + 424)
#define WM_CALLRECORD_ADD              (WM_USER + 425)
#define WM_CALL_INCOMING               (WM_USER + 430)
#define WM_CALL_RING_STOP              (WM_USER + 440)
#define WM_INDICATOR_ON                (WM_USER + 441)
#define WM_INDICATOR_SEEN              (WM_USER + 442)
#define WM_IND_UNREAD_SMS_OFF          (WM_USER + 443)
#define WM_IND_SMS_REPORT_OFF          (WM_USER + 444)
#define WM_IND_MISSED_CALL_OFF         (WM_USER + 445)
#define WM_ADRDETAILSHOW               (WM_USER + 501)
#define WM_ADRLISTSHOW                 (WM_USER + 502)
#define WM_PROGRESS_POS                (WM_USER + 503)
#define WM_LIST_DELETE_KEY             (WM_USER + 504)
#define WM_ADDR_ADD_RECORD             (WM_USER + 505)
#define WM_ADDR_FIND_RECORD            (WM_USER + 506)
#define WM_TRANSFER_DONE               (WM_USER + 508)
#define WM_ASK_FIELD                   (WM_USER + 509)
#define WM_SET_PROGRESS_TEXT           (WM_USER + 510)
#define WM_ADDR_LIST_REFRESH           (WM_USER + 514)
#define WM_LIST_ENTER_KEY              (WM_USER + 515)
#define WM_ADDR_DELETE_ROW             (WM_USER + 517)
#define WM_PROGRESS_RANGE              (WM_USER + 518)
#define WM_NOTIFIER_CLOSED             (WM_USER + 601)
#define WM_NOTIFIER_OK                 (WM_USER + 610)
#define WM_NOTIFIER_CANCEL             (WM_USER + 620)
#define WM_CALL_CHAR                   (WM_USER + 640)
#define WM_CALL_INCOM                  (WM_USER + 700)
#define WM_CALL_CONF                   (WM_USER + 710)
#define WM_CALL_CONNECT                (WM_USER + 720)
#define WM_CALL_END                    (WM_USER + 730)
#define WM_CALL_ORIG                   (WM_USER + 740)
#define WM_CALL_NOTIFY                 (WM_USER + 750)
#define WM_CALL_NOTIFY_SHOW            (WM_USER + 751)
#define WM_CALL_NOTIFY_HIDE            (WM_USER + 752)
#define WM_CALL_NOTIFY_ALWAY           (WM_USER + 753)
#define WM_CALL_NOTIFY_SETCANCELBTN    (WM_USER + 754)
#define WM_SMS_FORWARD                 (WM_USER + 808)
#define WM_SMS_EDIT_DRAFT              (WM_USER + 809)
#define WM_SMS_SAVE                    (WM_USER + 810)
#define WM_SMS_SENT                    (WM_USER + 811)
#define WM_SMS_SHOW_DETAIL             (WM_USER + 812)
#define WM_LIST_DEL                    (WM_USER + 815)
#define WM_SMS_DELETE_DRAFT            (WM_USER + 816)
#define WM_SMS_STORE_READY             (WM_USER + 817)
#define WM_SMS_STORE_RESULT            (WM_USER + 818)
#define WM_SMS_SIM_RECORD              (WM_USER + 819)
#define WM_SMS_EXPORT_STEP             (WM_USER + 820)
#define WM_SMS_THREAD_EXIT             (WM_USER + 821)
#define WM_SMS_SIM_UNREAD              (WM_USER + 822)
#define WM_SMS_CHECK_UNREAD            (WM_USER + 823)
#define WM_SMS_CONVERT_RECORD          (WM_USER + 825)
#define WM_SMS_LOAD_PROGRESS           (WM_USER + 826)
#define WM_SMS_VOICEMAIL_RECORD        (WM_USER + 827)
#define WM_STATUS_FIRST_QUERY          (WM_USER + 830)
#define WM_HOSTSTATUS_UPDATE           (WM_USER + 840)
#define WM_CALL_CALLER_ID              (WM_USER + 841)
#define WM_ROMSIM                      (WM_USER + 842)
#define WM_NETSTATUS_UPDATE            (WM_USER + 843)
#define WM_STARKEY_CLICK               (WM_USER + 900)
#define WM_STARKEY_DBLCLK              (WM_USER + 910)
#define WM_BTN_UP                      (WM_USER + 921)
#define WM_SMS_SEND_CANCEL             (WM_USER + 931)
#define WM_CALL_DISPLAY_INFO           (WM_USER + 933)
#define WM_SMS_DELETE_NEXT             (WM_USER + 934)
#define WM_SMS_RESTORE_NEXT            (WM_USER + 935)
#define WM_MODULE_ACTIVATE             (WM_USER + 936)
#define WM_MAIN_RELAYOUT               (WM_USER + 937)
#define WM_LIST_COUNT_CHANGED          (WM_USER + 939)
#define WM_QVMSG                       (WM_USER + 940)
static_assert(WM_QVMSG == 1964, "the event packet's message");
#define WM_NOTIFIER_SHOWN              (WM_USER + 941)
#define WM_DEFERRED_PROMPT             (WM_USER + 942)
#define WM_PROGRESS_THREAD_STOP        (WM_USER + 1000)
#define WM_RESET_DEVICE                (WM_USER + 1001)
#define WM_MENU_REFRESH                (WM_USER + 1002)
static_assert(WM_MENU_REFRESH == WM_USER + 1002, "the card-state store's menu refresh");
#define WM_DATASET_CHANGE              (WM_USER + 1010)
#define WM_DATASET_NOTIFY              (WM_USER + 1020)
#define WM_BTN_DOWN                    (WM_USER + 1022)
#define WM_BTN_DBLCLK                  (WM_USER + 1023)
#define WM_EMERGENCY_MODE_ON           (WM_USER + 1024)
#define WM_EMERGENCY_MODE_OFF          (WM_USER + 1025)
#define WM_DS_STATE_CHANGED            (WM_USER + 1026)
#define WM_DS_DIAL_EVENT               (WM_USER + 1027)
#define WM_DS_TRAFFIC_UPDATE           (WM_USER + 1029)
#define WM_PUMP_TIMERS                 (WM_USER + 1031)
#define WM_RAS_DIAL_EVENT              (WM_USER + 1032)
#define WM_MINLOCK_STATUS              (WM_USER + 1033)
#define WM_LIST_CONTEXTMENU            (WM_USER + 1034)
#define WM_CONTACT_CHANGED             (WM_USER + 1035)
#define WM_RESTORE_FOCUS               (WM_USER + 1036)
#define WM_NOTIFIER_CLICK              (WM_USER + 9012)
#define WM_VOLUME_MOVING               (WM_USER + 9425)
#define WM_VOLUME_MOVED                (WM_USER + 9426)

// Enter pressed in a list control: one message, two names in use.
#define WM_LIST_SORTED                 WM_LIST_ENTER_KEY
static_assert(WM_LIST_SORTED == WM_USER + 515);

// SMS page messages numbered from a block of their own, clear of every number above.
#define WM_SMS_DETAIL_HIDE             (WM_USER + 1100)
static_assert(WM_SMS_DETAIL_HIDE > WM_RESTORE_FOCUS && WM_SMS_DETAIL_HIDE > WM_DATASET_NOTIFY,
              "the SMS block starts above the main numbers");
#define WM_SMS_DETAIL_DELETE           (WM_USER + 1101)
#define WM_SMS_MSG_ARRIVED             (WM_USER + 1102)
#define WM_SMS_READ_DONE               (WM_USER + 1103)
#define WM_SMS_MEM_FULL                (WM_USER + 1104)
#define WM_SMS_SEND_RESULT             (WM_USER + 1105)

// Progress jobs, numbered from a block of their own.
// A worker job asks the user-interface thread to show an error box:
// wParam the caption's text id, lParam the text id (static resource ids,
// nothing to free). Posted to the job's owner window.
#define WM_PROGRESS_ERROR              (WM_USER + 1120)
static_assert(WM_PROGRESS_ERROR < WM_NOTIFIER_CLICK, "the progress block ends below the notifier's numbers");

// One number, two meanings by receiver: a progress window sets its bar to
// wParam, the SMS storage manager moves its bar on by wParam.
#define WM_SMS_MANAGE_PROGRESS_STEP    WM_PROGRESS_POS

// SIM message jobs, numbered from a block of their own.
// A job that reads a device store is about to delete the message of index
// wParam there (sent to the window that stores the messages).
#define WM_SMS_IMPORT_INDEX_DONE       (WM_USER + 1180)
static_assert(WM_SMS_IMPORT_INDEX_DONE > WM_USER + 1140 && WM_SMS_IMPORT_INDEX_DONE < WM_NOTIFIER_CLICK,
              "the SIM jobs' block lies above the contacts block and below the notifier's numbers");

// Contacts messages numbered from a block of their own.
// The search panel was closed by the user (its window is gone); posted to the list pane.
#define WM_ADDR_SEARCH_CLOSED          (WM_USER + 1140)
static_assert(WM_ADDR_SEARCH_CLOSED > WM_PROGRESS_ERROR && WM_ADDR_SEARCH_CLOSED < WM_NOTIFIER_CLICK,
              "the contacts block lies between the progress block and the notifier's numbers");
// A worker asks the transfer progress window (or the contacts storage manager) to show a box:
// lParam a ResBoxContent* of the sender (sent, never posted); the result is the button.
#define WM_ADDR_PROGRESS_BOX           (WM_USER + 1141)
// The transfer progress window's operation text: wParam a static resource text id (posted).
#define WM_ADDR_PROGRESS_TEXT_ID       (WM_USER + 1142)
// The storage manager's worker adds or removes a row of one of its lists: lParam a
// CAddressManage::SRowChange* of the sender (sent).
#define WM_ADDR_MANAGE_ROW             (WM_USER + 1143)
