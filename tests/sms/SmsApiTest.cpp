// The SMS store wrapper: every method against a missing export, a full
// store (10508), another failure and success, each with its result and box.
#include "SmsFixture.h"

#include "ResMgr/ResID.h"
#include "netapi/ApiLoader.h"
#include "sms/SmsApi.h"

#include <optional>

namespace smstest {
namespace {

namespace uit = ui::testing;

// Describes an expected message box. Text and caption are resource ids that Run looks up through
// Res, and icon is compared with the icon bits of the box type.
struct Box {
    LPCTSTR text;
    LPCTSTR caption;
    UINT icon;
};
// Run looks only at the text to decide, so a null text means that no box may appear.
constexpr Box kNoBox{nullptr, nullptr, 0};

// Sets an export's pointer to null for one call and puts it back.
template <class P>
std::function<void(bool)> Hider(P& pointer)
{
    // The pointer's value is copied when Hider is called, so the real export must already be
    // loaded by then. Table rows that share an export all save the real pointer, because the whole
    // table is built before the first one is hidden.
    return [&pointer, saved = pointer](bool hide) { pointer = hide ? nullptr : saved; };
}

class SmsApiTest : public SmsTest {
protected:
    // A fresh message in the store: its index.
    static uint32_t NewMessage(const char* store)
    {
        // The reply has the form "OK 12", so the number starts at offset 3. A reply too short to
        // hold one gives index 0 after the failed check.
        const std::string reply = Command(std::string("sms in ") + store + " 5550100 hello");
        EXPECT_EQ(reply.rfind("OK ", 0), 0u) << reply;
        return reply.size() > 3 ? static_cast<uint32_t>(std::stoul(reply.substr(3))) : 0;
    }
    // Runs call, expecting box (or none), and returns its result.
    static BOOL Run(const std::function<BOOL()>& call, const Box& box)
    {
        // Boxes left from earlier calls are dropped, so the count below covers this call alone.
        // The answer to an expected box has to be set before the call that opens it.
        uit::ClearMessageBoxes();
        if (box.text != nullptr)
            uit::ExpectMessageBox(IDOK);
        const BOOL result = call();
        const auto boxes = uit::MessageBoxes();
        if (box.text == nullptr) {
            // The message after the check is evaluated only when the check fails, so front() is
            // never reached on an empty list.
            EXPECT_TRUE(boxes.empty()) << "no box expected, got: " << boxes.front().text.Utf8();
        } else if (boxes.size() != 1) {
            // A separate branch keeps boxes[0] from being read when there is none. A fatal ASSERT
            // is not possible in a function that returns a value.
            ADD_FAILURE() << boxes.size() << " boxes instead of one";
        } else {
            EXPECT_EQ(boxes[0].text.Utf8(), Res(box.text).Utf8());
            EXPECT_EQ(boxes[0].caption.Utf8(), Res(box.caption).Utf8());
            EXPECT_EQ(boxes[0].type & MB_ICONMASK, box.icon);
            EXPECT_NE(boxes[0].type & MB_SETFOREGROUND, 0u);
        }
        return result;
    }
};

TEST_F(SmsApiTest, EachMethodGivesItsResultAndBoxForEachOutcome)
{
    SSmsListType list{};
    SSmsMsgType msg{};
    uint32_t index = 0;
    // The lambdas below capture api, list, msg and index by reference, so a call sees the index
    // that its prepare step has just stored.
    CSmsApi api;
    const Box simFull{QVIDS_PROMPT_SIM_SMS_FULL, QVIDS_CAPTION_PROMPT, MB_ICONINFORMATION};
    const Box nvFull{QVIDS_PROMPT_NV_SMS_FULL, QVIDS_CAPTION_PROMPT, MB_ICONINFORMATION};
    auto error = [](LPCTSTR text) { return Box{text, QVIDS_CAPTION_ERROR, MB_ICONERROR}; };
    // One row of the table. Each row runs through four outcomes in turn: export missing, store
    // full, another failure, success.
    struct Method {
        const char* name;
        const char* exportName;
        std::function<void(bool)> hide;
        std::function<void()> prepare;  // before a successful call
        std::function<BOOL()> call;
        Box fail;
        std::optional<Box> full;  // a 10508 box of its own
        std::function<void()> after;  // after a successful call
    };
    const std::vector<Method> methods = {
        {"AddSmsToSIM", "SMSSaveMsgEx", Hider(ApiSMSSaveMsgEx), nullptr,
         [&] { return api.AddSmsToSIM(&msg, &index); }, error(QVIDS_SMS_ERRO_INSERT_SIM), simFull, nullptr},
        {"AddSmsToNV", "SMSSaveMsgEx", Hider(ApiSMSSaveMsgEx), nullptr, [&] { return api.AddSmsToNV(&msg, &index); },
         error(QVIDS_SMS_ERRO_INSERT_NV), nvFull, nullptr},
        {"ReadSmsFromSIM", "SMSReadMsgEx", Hider(ApiSMSReadMsgEx), [&] { index = NewMessage("sim"); },
         [&] { return api.ReadSmsFromSIM(index, &msg); }, error(QVIDS_READ_SIM_ERROR), std::nullopt, nullptr},
        {"ReadSmsFromNV", "SMSReadMsgEx", Hider(ApiSMSReadMsgEx), [&] { index = NewMessage("nv"); },
         [&] { return api.ReadSmsFromNV(index, &msg); }, error(QVIDS_READ_NV_ERROR), std::nullopt, nullptr},
        {"DeleteSmsFromSIM", "SMSDeleteMsg", Hider(ApiSMSDeleteMsg), [&] { index = NewMessage("sim"); },
         [&] { return api.DeleteSmsFromSIM(index); }, error(QVIDS_SIM_MEM_DELET_ERROR), std::nullopt, nullptr},
        {"DeleteSmsFromNV", "SMSDeleteMsg", Hider(ApiSMSDeleteMsg), [&] { index = NewMessage("nv"); },
         [&] { return api.DeleteSmsFromNV(index); }, error(QVIDS_NV_MEM_DELET_ERROR), std::nullopt, nullptr},
        {"GetSmsListFromSIM", "SMSGetSimMsgList", Hider(ApiSMSGetSimMsgList), nullptr,
         [&] { return api.GetSmsListFromSIM(&list); }, error(QVIDS_READ_SIM_ERROR), std::nullopt,
         [&] { EXPECT_TRUE(api.ReleaseSmsList(&list)); }},
        {"GetSmsListFromNV", "SMSGetNvMsgList", Hider(ApiSMSGetNvMsgList), nullptr,
         [&] { return api.GetSmsListFromNV(&list); }, error(QVIDS_ADRBK_ERROR_SIM), std::nullopt,
         [&] { EXPECT_TRUE(api.ReleaseSmsList(&list)); }},
        {"ReleaseSmsList", "SMSReleaseMsgList", Hider(ApiSMSReleaseMsgList),
         [&] { ASSERT_TRUE(api.GetSmsListFromNV(&list)); }, [&] { return api.ReleaseSmsList(&list); }, kNoBox,
         std::nullopt, nullptr},
        {"QuerySmsSimStatus", "SMSGetWMSStatus", Hider(ApiSMSGetWMSStatus), nullptr,
         [&] { return api.QuerySmsSimStatus(TRUE); }, error(QVIDS_SMS_SEND_UNKNOW_ERRO), std::nullopt, nullptr},
        {"QuerySmsNvStatus", "SMSGetWMSStatusEx", Hider(ApiSMSGetWMSStatusEx), nullptr,
         [&] { return api.QuerySmsNvStatus(TRUE); }, kNoBox, std::nullopt, nullptr},
    };
    // Filled after the table is built but before any call, which works because the rows hold msg
    // by reference. The saves come first in the table, before the reads write into it.
    std::strcpy(msg.szNumber, "5550100");
    msg.byCoding = 3;
    for (const Method& m : methods) {
        SCOPED_TRACE(m.name);
        // The library lacks the export: logged only, no box.
        m.hide(true);
        EXPECT_FALSE(Run(m.call, kNoBox)) << "missing export";
        m.hide(false);
        // 4242 stands for any failure other than a full store.
        for (uint32_t code : {uint32_t(RZ_ERR_SMS_STORE_FULL), 4242u}) {
            SCOPED_TRACE(code);
            if (m.prepare)
                m.prepare();
            // Armed after prepare and for one call only, so the failure hits the method under test
            // and the later success run needs no reset.
            ASSERT_EQ(Command(std::string("fail ") + m.exportName + " 1 " + std::to_string(code)), "OK");
            // Only the two saves have a box for a full store. DeleteSmsFromSIM, for example, shows
            // the same error box for 10508 as for 4242.
            const Box box = code == RZ_ERR_SMS_STORE_FULL && m.full ? *m.full : m.fail;
            EXPECT_FALSE(Run(m.call, box));
            // The list fetched by prepare is still held after the refused release, and the next
            // prepare would overwrite it.
            if (m.name == std::string("ReleaseSmsList")) {
                ASSERT_TRUE(api.ReleaseSmsList(&list));  // the refused release left it out
            }
        }
        // Reads and deletes get a new message for the successful run, and ReleaseSmsList gets a
        // new list.
        if (m.prepare)
            m.prepare();
        EXPECT_TRUE(Run(m.call, kNoBox)) << "success";
        // A list fetched with success belongs to the caller and is given back here.
        if (m.after)
            m.after();
    }
}

TEST_F(SmsApiTest, AStoreThatIsNotReadyPromptsOnlyWhenAsked)
{
    CSmsApi api;
    ASSERT_EQ(Command("sms store sim notready"), "OK");
    ASSERT_EQ(Command("sms store nv notready"), "OK");
    // With the flag FALSE the result alone tells that the store is not ready.
    EXPECT_FALSE(Run([&] { return api.QuerySmsSimStatus(FALSE); }, kNoBox));
    EXPECT_FALSE(Run([&] { return api.QuerySmsNvStatus(FALSE); }, kNoBox));
    EXPECT_FALSE(Run([&] { return api.QuerySmsSimStatus(TRUE); },
                     {QVIDS_SIM_CARD_NOT_READY, QVIDS_CAPTION_PROMPT, MB_ICONINFORMATION}));
    // The two stores prompt differently: the SIM shows an information box, the NV store an error
    // box.
    EXPECT_FALSE(Run([&] { return api.QuerySmsNvStatus(TRUE); }, {QVIDS_NV_NOT_READY, QVIDS_CAPTION_ERROR, MB_ICONERROR}));
    // A failing status call shows its box whatever the prompt flag says.
    ASSERT_EQ(Command("fail SMSGetWMSStatus 1"), "OK");
    // The SIM store is still not ready here, yet the box is the one for a failed call, so the
    // failure is dealt with ahead of the store's state.
    EXPECT_FALSE(Run([&] { return api.QuerySmsSimStatus(FALSE); },
                     {QVIDS_SMS_SEND_UNKNOW_ERRO, QVIDS_CAPTION_ERROR, MB_ICONERROR}));
}

TEST_F(SmsApiTest, SavesReturnTheNewIndexAndReadsGiveTheRecordBack)
{
    // Zeroed as a whole, so the bytes not set below have known values for the comparison of the
    // full record.
    SSmsMsgType msg{};
    std::strcpy(msg.szNumber, "5550100");
    msg.byCoding = 3;
    msg.dwDataLen = 2;
    msg.abyData[0] = 'o';
    msg.abyData[1] = 'k';
    msg.byPriority = 3;
    // A non-zero byte in the reserved area shows that the store keeps that part too, and does not
    // return it as zeros.
    msg.abyReserved[45] = 0x5A;
    uint32_t sim = 0, nv = 0;
    ASSERT_TRUE(g_SmsApi.AddSmsToSIM(&msg, &sim));
    ASSERT_TRUE(g_SmsApi.AddSmsToNV(&msg, &nv));
    // The two saves go to different stores, and still their indexes must differ.
    EXPECT_NE(sim, nv);
    SSmsMsgType back{};
    ASSERT_TRUE(g_SmsApi.ReadSmsFromNV(nv, &back));
    EXPECT_EQ(std::memcmp(&back, &msg, sizeof msg), 0) << "kept byte for byte";
    SSmsListType list{};
    ASSERT_TRUE(g_SmsApi.GetSmsListFromSIM(&list));
    // Only the SIM save may be listed, so the count is 1 although two messages were stored.
    ASSERT_EQ(list.dwCount, 1u);
    EXPECT_EQ(list.pdwIndex[0], sim);
    EXPECT_TRUE(g_SmsApi.ReleaseSmsList(&list));
}

}  // namespace
}  // namespace smstest
