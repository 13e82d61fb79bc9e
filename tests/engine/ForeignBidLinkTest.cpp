// A place-bid link on an item page that leads off eBay: the bid request is
// refused before anything is sent, whether or not the account has a stored
// password, and the stranger's server sees nothing of the account.
#include "engine/ExecFixture.h"
#include "fakes/ForeignHost.h"

namespace {

class ForeignBidLinkTest : public ExecFixture {
protected:
    void SetUp() override {
        ExecFixture::SetUp();
        ASSERT_TRUE(foreign_.Start());
        HttpSettings settings = GetHttpSettings();
        settings.caBundle = (std::filesystem::path(globals_->GetDataFolder()) / "both-cas.pem").string();
        ASSERT_TRUE(foreign_.WriteCaBundle(settings.caBundle, site_.CaFile()));
        for (const std::string& entry : foreign_.ConnectToEntries()) settings.connectTo.push_back(entry);
        SetHttpSettings(settings);
        refused_.clear();
        SetAddressRefusalLog([this](const std::string& text) { refused_.push_back(text); });
    }
    void TearDown() override {
        SetAddressRefusalLog(nullptr);
        foreign_.Stop();
        ExecFixture::TearDown();
    }

    fakes::ForeignHost foreign_;
    std::vector<std::string> refused_;
};

TEST_F(ForeignBidLinkTest, BidLinkOffEbayIsRefusedBeforeItIsFetched) {
    ExecServices services = GetExecServices();
    services.parsePlaceBidUrl = [](std::string_view, std::string& address) {
        address = "https://shop.evil.test/bfl/placebid?item=1";
        return 0;
    };
    SetExecServices(services);
    for (const char* password : {"", kPassword}) {
        globals_->Users()[0]->password = password;
        foreign_.ClearRequests();
        refused_.clear();
        auto auction = AddAuction("110000000001", 2500);
        EXPECT_EQ(RC_ADDRESS_REFUSED, exec_->PrepareBid(auction.get())) << "password: " << password;
        EXPECT_TRUE(foreign_.Requests().empty()) << "password: " << password;
        ASSERT_FALSE(refused_.empty());
        EXPECT_EQ("Refused to send account data to https://shop.evil.test", refused_.back());
    }
}

}  // namespace
