// What a command's --online grants the network service: the online answer ("InetAxes" entry
// 33) and the trust manager's answer to a URL-access request ("CoreTool" entry 300, kind 3),
// both 1 with it and 0 without; neither says the user was asked; a request too small to be one
// is refused, whatever is granted.
#include "TextHostTest.h"
#include "net/NetService.h"

#include <TarvInetAxesHFT.h>

#include <gtest/gtest.h>

namespace {

using namespace tarv::host;
using tarv::host::textdate::Entry;
using tarv::host::textdate::FramedHost;
using tarv::host::textdate::RaisedBy;

class NetAccess : public FramedHost {};

TEST_F(NetAccess, OnlineAccessDecidesTheOnlineAnswerAndTheTrustManager) {
    auto online = Entry<TarvInetAxes::OnlineProc>("InetAxes", TarvInetAxes::kOnline);
    auto request = Entry<TarvToolRequest::RequestProc>("CoreTool", TarvToolRequest::kRequest);
    struct Case {
        bool granted;
        uint16_t askUser;
        int32_t answer;
    } const cases[] = {{false, 0, 0}, {false, 1, 0}, {true, 0, 1}, {true, 1, 1}, {false, 1, 0}};
    size_t asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.granted) + " " + std::to_string(c.askUser));
        net::SetOnlineAccess(c.granted);
        EXPECT_EQ(online(), c.answer);
        TarvURLAccessRequest r{sizeof r,  nullptr,   "http://127.0.0.1:1/tsa",
                               c.askUser, "May it?", 0};
        EXPECT_EQ(request(TarvToolRequest::kURLAccess, &r), c.answer);
        EXPECT_EQ(r.userAnswered, 0) << "nobody was asked";
        ASSERT_EQ(net::TrustQuestions().size(), ++asked);
        EXPECT_EQ(net::TrustQuestions().back().url, "http://127.0.0.1:1/tsa");
        EXPECT_EQ(net::TrustQuestions().back().askUser, c.askUser != 0);
    }
    // Other kinds are not the trust manager's; a short record is refused.
    net::SetOnlineAccess(true);
    TarvURLAccessRequest r{sizeof r, nullptr, "http://127.0.0.1:1/", 0, "", 0};
    EXPECT_EQ(request(2, &r), 0);
    r.size = sizeof r - 1;
    EXPECT_EQ(RaisedBy([&] { request(TarvToolRequest::kURLAccess, &r); }), 0x40000001u);
    EXPECT_EQ(net::TrustQuestions().size(), asked);
}

} // namespace
