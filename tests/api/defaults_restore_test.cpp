// Restore of port defaults: the setter calls each table makes with and
// without a shared properties file, the result when setters fail, the MTU
// capabilities and the interface-property calls.
#include "cna/cna_defaults.h"
#include "portcalls_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace cna::defaults;
using Defaults = porttest::PortHost;
using porttest::kUnknownHandle;

// A scripted reply for one setter. The name is matched against the row's setter by its text, so it
// must be spelled in full, as in "mkSetMTU".
struct Answer {
    const char* setter;
    CNA_STATUS status;
};

// State shared between a test and the callback: restore hands its address to record as the void
// context. The call list grows by one entry per table row tried. When real is set, the scripted
// answers are ignored.
struct Recorded {
    std::vector<std::string> calls;
    std::vector<Answer> answers;  // setters that answer other than 0
    bool real = false;  // also call the real setter and answer its status
};

// One call as "setter value" in the form its argument takes.
std::string render(const DefaultRow& row, const DefaultArg& a) {
    // The setter's name decides which member of the argument is printed, because the argument
    // itself is not asked for its kind here. A name with none of the marks, such as "mkSetMTU",
    // prints the plain value: "mkSetMTU 1500". A new setter with a structured argument needs a
    // branch of its own, or its plain value is printed instead.
    const std::string s = row.setter;
    // The longest form is the checksum one: 32 fixed characters and six numbers of up to ten
    // digits each, 92 in all.
    char buf[128];
    if (s.find("JumboFrames") != std::string::npos)
        std::snprintf(buf, sizeof buf, "rx=%u tx=%u", a.jumbo.rxEnabled, a.jumbo.txEnabled);
    else if (s.find("WOL") != std::string::npos)
        std::snprintf(buf, sizeof buf, "on=%u events=%llu", a.wol.Enabled,
                      static_cast<unsigned long long>(a.wol.WakeUpEvents));
    else if (s.find("LocalAdmin") != std::string::npos)
        std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x%02x%02x", a.mac.Data[0], a.mac.Data[1], a.mac.Data[2],
                      a.mac.Data[3], a.mac.Data[4], a.mac.Data[5]);
    else if (s.find("Checksum") != std::string::npos)
        std::snprintf(buf, sizeof buf, "tcp4=%u tcp6=%u udp4=%u udp6=%u ip4=%u cs=%u", a.toe.IPv4TCPOffload,
                      a.toe.IPv6TCPOffload, a.toe.IPv4UDPOffload, a.toe.IPv6UDPOffload, a.toe.IPv4Offload,
                      a.toe.CheckSumOffload);
    else if (s == "mkActivateConfigParameters")
        buf[0] = '\0';
    else
        std::snprintf(buf, sizeof buf, "%u", a.value);
    // The space stays even when there is no value, which is why the activation entry in the
    // expected list ends in a blank.
    return s + " " + buf;
}

// The callback that restore runs for each row in place of the setter. It notes the call before
// answering, so a setter that fails is still in the list.
CNA_STATUS record(const DefaultRow& row, CNA_HANDLE h, cna_port_data* pd, const DefaultArg& a, void* context) {
    auto* r = static_cast<Recorded*>(context);
    r->calls.push_back(render(row, a));
    if (r->real) return row.call(h, pd, a);
    // The first entry with the row's setter name decides; a second entry for the same setter would
    // not be reached.
    for (const Answer& answer : r->answers)
        if (std::string(row.setter) == answer.setter) return answer.status;
    return 0;
}

class DefaultsTables : public Defaults {
protected:
    // Takes the record by value and returns it, so scripted answers go in, the calls come out and
    // the caller's copy stays unchanged. The status is left in result_, which the next run
    // overwrites: check it before running again.
    Recorded run(std::span<const DefaultRow> rows, CNA_HANDLE h, Recorded r = {}) {
        cna_port_data pd = identity(h);
        result_ = restore(rows, h, &pd, record, &r);
        return r;
    }
    // Removing a file that is not there is no error, so this works whether or not an earlier step
    // wrote one.
    void no_shared_file() { std::filesystem::remove(testsupport::sim_path("/etc/agent.properties")); }
    void shared_file(const std::string& lines) { testsupport::sim_write("/etc/agent.properties", lines); }
    // Starts at a value that no test here expects, so a check made without a run cannot pass by
    // accident.
    CNA_STATUS result_ = 99;
};

// Setter calls in table order. The lists are compared whole, so order counts as much as values.
// The shared-file test patches entries by position (2, 5, 6 and 7), so an added or moved row
// shifts those indexes too.
const std::vector<std::string> kWqBuiltIn = {
    "wqSetHeaderDataSplitEnabled 0",
    "wqSetJumboFramesConfig rx=0 tx=0",
    "wqSetFlowControl 1",
    "wqSetRSSModeEnabled 1",
    "wqSetWOLConfig on=1 events=1",
    "wqSetLargeSendOffloadEnabled 0",
    "wqSetConfigLocalAdminAddress 000000000000",
    "wqSetPriorityFlowControl 5",
    "cnaSetChecksumOffloadConfig_V2 tcp4=0 tcp6=0 udp4=0 udp6=0 ip4=5 cs=0",
    "wqSetPortVLANID 0",
};

// Patched by position as well, at 3, 6 and 7. Activation is the last entry but one: the PXE
// setting is made after it, while the other settings come before it.
const std::vector<std::string> kMkBuiltIn = {
    "mkSetFlowControl 5",
    "mkSetRSSModeEnabled 1",
    "mkSetWOLConfig on=1 events=1",
    "mkSetLargeSendOffloadEnabled 4",
    "mkSetInterruptModerationEnabled 0",
    "mkSetLargeReceiveOffloadEnabled 0",
    "mkSetConfigLocalAdminAddress 000000000000",
    "mkSetMTU 1500",
    "mkSetMaxJumboBuffers 1024",
    "mkSetReceiveBufferCount 4096",
    "mkSetTransmitBufferCount 1024",
    "cnaSetChecksumOffloadConfig_V2 tcp4=0 tcp6=0 udp4=0 udp6=0 ip4=5 cs=0",
    "mkSetRxCompletionQueueSize 0",
    "mkSetRSSRingCount 0",
    "mkSetPortVLANID 0",
    "mkSetVLANTaggingEnabled 1",
    "mkSetPriorityFlowControl 5",
    "mkSetHealthMonitoringEnabled 1",
    "mkActivateConfigParameters ",
    "mkSetPXEEnabled 1",
};

TEST_F(DefaultsTables, WithoutASharedFileTheBuiltInDefaultsAreApplied) {
    no_shared_file();
    EXPECT_EQ(run(wq_rows(), wq_).calls, kWqBuiltIn);
    EXPECT_EQ(result_, 0u);
    EXPECT_EQ(run(mk_rows(), mk_).calls, kMkBuiltIn);
    EXPECT_EQ(result_, 0u);
}

TEST_F(DefaultsTables, KeysOfTheSharedFileWin) {
    const std::string pre = "host.cna.ethernet.default.linux.";
    // One file feeds both tables, but not each key changes both. iLinkMTU shows up in the mk list
    // alone, as the wq table has no MTU row and its jumbo frames entry stays rx=0 tx=0. Flow
    // control moves from 1 to 5 for wq, while the mk entry is 5 either way.
    shared_file(pre + "bLinkFlowControlEnabled=true\n" + pre + "LAA=0a1b2c3d4e5f\n" + pre + "iLinkMTU=9000\n" +
                pre + "bOffloadIPv4LargeSendEnabled=true\n" + pre + "iPortFlowControl=3\n");
    // Copies of the built-in lists with just the affected entries replaced, so the comparison also
    // proves that the other rows keep their built-in values. The same large send key gives 2 on wq
    // and 6 on mk.
    std::vector<std::string> wq = kWqBuiltIn, mk = kMkBuiltIn;
    wq[2] = "wqSetFlowControl 5";
    wq[5] = "wqSetLargeSendOffloadEnabled 2";
    wq[6] = "wqSetConfigLocalAdminAddress 0a1b2c3d4e5f";
    wq[7] = "wqSetPriorityFlowControl 3";
    mk[3] = "mkSetLargeSendOffloadEnabled 6";
    mk[6] = "mkSetConfigLocalAdminAddress 0a1b2c3d4e5f";
    mk[7] = "mkSetMTU 9000";
    EXPECT_EQ(run(wq_rows(), wq_).calls, wq);
    EXPECT_EQ(run(mk_rows(), mk_).calls, mk);

    // Address texts: twelve digits or six pairs; anything else is the zero address.
    struct Row {
        const char* text;
        const char* sent;
    } rows[] = {
        {"0a-1b-2c-3d-4e-5f", "0a1b2c3d4e5f"},
        {"0a:1b:2c:3d:4e:5f", "0a1b2c3d4e5f"},
        {"0a 1b 2c 3d 4e 5f", "0a1b2c3d4e5f"},
        {"0a1b2c3d4e", "000000000000"},
        {"<Same as MAC address>", "000000000000"},
    };
    // The table is run in full for each text, but just the address entry at index 6 is compared.
    // Ten digits make five bytes, so "0a1b2c3d4e" is sent as zeros and not as a shortened address.
    for (const Row& r : rows) {
        shared_file(pre + "LAA=" + r.text + "\n");
        EXPECT_EQ(run(wq_rows(), wq_).calls[6], std::string("wqSetConfigLocalAdminAddress ") + r.sent) << r.text;
    }
}

TEST_F(DefaultsTables, EveryRowIsTriedAndTheFirstFailureIsTheResult) {
    no_shared_file();
    struct Row {
        bool mk;
        std::vector<Answer> answers;
        CNA_STATUS result;
    } rows[] = {
        {true, {{"mkSetMTU", 50}}, 50},                     // a reboot is needed
        {true, {{"mkActivateConfigParameters", 14}}, 14},  // then PXE succeeds
        {true, {{"mkSetPXEEnabled", 5}}, 5},
        {false, {{"wqSetFlowControl", 27}}, 27},
        // A real failure is not hidden by an earlier reboot note.
        {true, {{"mkSetMTU", 50}, {"mkSetPXEEnabled", 14}}, 14},
        {true, {{"mkSetReceiveBufferCount", 27}, {"mkSetPXEEnabled", 14}}, 27},
        // Defaults the port does not offer or does not take have nothing to
        // restore there.
        {false, {{"wqSetPortVLANID", 29}}, 0},
        {true, {{"mkSetPXEEnabled", 3}}, 0},
        {false, {{"wqSetPortVLANID", 9}}, 0},
        {true, {{"mkSetRxCompletionQueueSize", 9}, {"mkSetRSSRingCount", 9}}, 0},
        {true, {{"mkSetRSSRingCount", 9}, {"mkSetMTU", 50}}, 50},
    };
    // How the rows combine: a 50 is kept until a real failure replaces it, so 50 then 14 gives 14.
    // Between two real failures the earlier one stays, so 27 then 14 gives 27. The statuses 3, 9
    // and 29 count as success and do not displace a 50 found before them.
    for (const Row& r : rows) {
        // Uses the first answer, so each row must have at least one. The count tells the row with
        // mkSetMTU alone from the one where mkSetPXEEnabled fails as well.
        SCOPED_TRACE(std::string(r.answers[0].setter) + " " + std::to_string(r.answers.size()));
        Recorded given;
        given.answers = r.answers;
        Recorded got = r.mk ? run(mk_rows(), mk_, given) : run(wq_rows(), wq_, given);
        // A full count shows that a failure does not end the run: with mkSetMTU failing as the
        // eighth call, all 20 mk calls are still made.
        EXPECT_EQ(got.calls.size(), r.mk ? kMkBuiltIn.size() : kWqBuiltIn.size());
        EXPECT_EQ(result_, r.result);
    }
    // Every refusal is logged, the ones that are no failure too.
    EXPECT_NE(log_text().find("mkSetMTU() returned error 50:"), std::string::npos);
    EXPECT_NE(log_text().find("mkSetRSSRingCount() returned error 9:"), std::string::npos);
}

TEST_F(DefaultsTables, TheEntryPointServesWqAndMkPortsOnly) {
    no_shared_file();
    EXPECT_EQ(cnaSetPortDefaultConfigParameters(demo_), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(cnaSetPortDefaultConfigParameters(kUnknownHandle), CNA_STATUS_INVALID_HANDLE);
    // A wq port through the real setters: the first setter that did not take.
    Recorded real;
    // From here record passes each call on to the row's own setter, so the status of restore comes
    // from the port and not from a script.
    real.real = true;
    cna_port_data pd = identity(wq_);
    EXPECT_EQ(restore(wq_rows(), wq_, &pd, record, &real), 0u);
    EXPECT_EQ(real.calls, kWqBuiltIn);
    // A healthy wq port restores with 0; on the mk port the settings its
    // driver does not offer (3) and the built-in defaults it does not take
    // (9: no completion queue size or ring count of 0) are no failure either.
    EXPECT_EQ(cnaSetPortDefaultConfigParameters(wq_), 0u);
    // The exact status is left open. The checks rule out just the two kinds that restoring has to
    // swallow, not supported and out of range.
    const CNA_STATUS mk = cnaSetPortDefaultConfigParameters(mk_);
    EXPECT_FALSE(cnaStatusMeansNotSupported(mk)) << mk << log_text();
    EXPECT_NE(mk, CNA_STATUS_OUT_OF_RANGE) << log_text();
    EXPECT_NE(log_text().find("mkSetRSSRingCount() returned error 9:"), std::string::npos);
    char key[64];
    cna_port_data demo = identity(demo_);
    EXPECT_EQ(getPortDefaultConfigKey(&demo, "iVlanID", key, sizeof key), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(getPortDefaultConfigKey(&pd, "iVlanID", key, sizeof key), 0u);
    EXPECT_STREQ(key, "host.cna.ethernet.default.linux.iVlanID");
    // Has to come after the checks that need a loaded library. The wq handle worked a moment ago,
    // so the status below is due to the unloading. The interface-property calls answer the same
    // "not supported" without a library and even with null pointers.
    cnaFreeLibrary();
    EXPECT_EQ(cnaSetPortDefaultConfigParameters(wq_), CNA_STATUS_LIBRARY_NOT_LOADED);
    EXPECT_EQ(cnaGetIfPropertyList(nullptr, nullptr), CNA_STATUS_NOT_SUPPORTED);
    EXPECT_STREQ(cnaGetIfPropertyOptionDescription(0, 0, 0), "Not Supported");
}

TEST_F(Defaults, MtuCapabilitiesByKindOfPort) {
    CNA_PROPERTY_CAPS caps;
    // The fill makes untouched bytes visible: options[2] reads 0 below because the call cleared
    // the slots behind its two options.
    std::memset(&caps, 0xEE, sizeof caps);
    ASSERT_EQ(cnaGetMTUCaps(wq_, &caps), 0u);
    EXPECT_EQ(caps.type, CNA_PROPERTY_CAPS_OPTIONS);
    ASSERT_EQ(caps.optionCount, 2u);
    EXPECT_EQ(caps.options[0], 1500u);
    EXPECT_EQ(caps.options[1], 9000u);
    EXPECT_EQ(caps.options[2], 0u);
    // The structure still holds the wq answer here, so the type must really change from options to
    // range.
    ASSERT_EQ(cnaGetMTUCaps(mk_, &caps), 0u);
    EXPECT_EQ(caps.type, CNA_PROPERTY_CAPS_RANGE);
    EXPECT_EQ(caps.min, 68u);
    EXPECT_EQ(caps.max, 9600u);
    std::memset(&caps, 0xEE, sizeof caps);
    // A demo port is no error but has no capabilities to report: type 0, and the zero in slot 31
    // shows that the old fill was cleared that far.
    ASSERT_EQ(cnaGetMTUCaps(demo_, &caps), 0u);
    EXPECT_EQ(caps.type, 0u);
    EXPECT_EQ(caps.options[31], 0u);
    EXPECT_EQ(cnaGetMTUCaps(kUnknownHandle, &caps), CNA_STATUS_INVALID_HANDLE);
    EXPECT_NE(log_text().find("cnaGetMTUCaps() invalid port handle - error 10:"), std::string::npos);
    EXPECT_EQ(cnaGetMTUCaps(mk_, nullptr), CNA_STATUS_INVALID_PARAM);
}

}  // namespace
