// A second program on the facade's file, for the tests.
//   dbapi_probe init <dir>              start-up: prints OK or the error letter
//   dbapi_probe alloc-crash <dir>       takes a message id and dies before storing it
//   dbapi_probe alloc-store-crash <dir> takes a message id, stores a row with it, dies
//   dbapi_probe lock-alloc-crash <dir>  the same under the facade lock
//   dbapi_probe lock-alloc-store-crash <dir> under the lock: takes an id, stores the message, dies
//   dbapi_probe fsize <dir> <bytes>     start-up with files limited to <bytes>
#include "common/SysInfo.h"
#include "database/DBAPI.h"
#include "database/SMSRecord.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string mode = argv[1];
    std::string dir = argv[2];
    if (mode == "fsize" && argc > 3) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = std::strtoul(argv[3], nullptr, 10);
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    CSysInfo::SetAppDir(CString(dir.c_str()));
    CDBAPI db(DB_FILE_NAME);
    WORD err = 0;
    if (!db.InitDB(&err)) {
        std::printf("%c\n", static_cast<char>(err));
        return 0;
    }
    if (mode == "alloc-crash" || mode == "alloc-store-crash") {
        long id = db.AllocSMSID();
        if (mode == "alloc-store-crash") {
            db.m_pDSSMS->AddNew();
            db.m_pDSSMS->SetFieldValue(DB_FIELD_SMS_SMSID, COleVariant(id, VT_I4));
            db.m_pDSSMS->SetFieldValue(DB_FIELD_SMS_NUM, COleVariant(0L, VT_I4));
            db.m_pDSSMS->SetFieldValue(DB_FIELD_SMS_CONTENT, L"kept");
            db.m_pDSSMS->Update();
        }
        std::printf("%ld\n", id);
        std::fflush(stdout);
        _exit(0);
    }
    if (mode == "lock-alloc-crash" || mode == "lock-alloc-store-crash") {
        db.Lock();
        long id = db.AllocSMSID();
        if (mode == "lock-alloc-store-crash") {
            CSMSRecord r;
            r.SetSMSID(id);
            r.SetSMSNum(0);
            r.SetBox(L'R');
            r.SetDel(L'N');
            r.SetRead(L'N');
            r.SetCodeType(L'G');
            r.SetTime(L"2007-04-18 09:05:00");
            r.SetContent(L"kept");
            if (!db.InsertSMS(&r, &err)) return 1;
        }
        std::printf("%ld\n", id);
        std::fflush(stdout);
        _exit(0);
    }
    std::printf("OK\n");
    db.CloseDB();
    return 0;
}
