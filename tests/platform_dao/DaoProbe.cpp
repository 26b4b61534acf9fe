// A second process for the DAO tests.
//   dao_probe open <path>          prints the error number of an exclusive open (0: opened)
//   dao_probe crash-in-trans <path> adds rows inside a transaction and dies before committing
#include <dao/dao.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string mode = argv[1];
    std::string p = argv[2];
    std::wstring path(p.begin(), p.end());
    CDaoDatabase db;
    try {
        db.Open(path.c_str(), TRUE, FALSE, L"");
        if (mode == "open") {
            std::printf("0\n");
            return 0;
        }
        if (mode == "crash-in-trans") {
            db.BeginTrans();
            CDaoRecordset rs(&db);
            rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
            for (int i = 0; i < 100; ++i) {
                rs.AddNew();
                rs.SetFieldValue(L"id", 1000 + i);
                rs.SetFieldValue(L"text", L"lost");
                rs.SetFieldValue(L"box", L"R");
                rs.Update();
            }
            std::fflush(stdout);
            _exit(0);   // no commit, no close: as if the process died here
        }
    } catch (const CDaoException& e) {
        std::printf("%ld\n", e.GetErrorCode());
        return 0;
    }
    return 2;
}
