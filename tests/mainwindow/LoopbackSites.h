#pragma once
// The fake eBay (https, with its official time page) and the plain-http fake
// (the exchange-rate page) on loopback, and the settings that send a program's connections
// there: the connect-to list, the test CA and a remembered login that the
// fake member service accepts.
#include <memory>
#include <string>

#include "core/SettingsStore.h"
#include "engine/HostSettings.h"
#include "fakes/BidRoutes.h"
#include "fakes/FakeEbay.h"
#include "fakes/FakeMemberService.h"

class LoopbackSites {
public:
    LoopbackSites() {
        fakes::FakeEbay::Options options;
        options.https = false;
        options.hosts = {"www.x-rates.com"};
        plain = std::make_unique<fakes::FakeEbay>(options);
    }
    ~LoopbackSites() {
        member.Stop();
        plain->Stop();
        site.Stop();
    }

    bool Start() {
        if (!site.Start() || !plain->Start() || !member.Start())
            return false;
        plain->SetPage("/table/",
                       "<html><body><table class=\"tablesorter ratesTable\"></table></body></html>");
        return true;
    }

    // Written into the settings store of the current data folder.
    void StoreSettings() const {
        std::string connectTo = member.ConnectToEntry() + ";";
        for (const std::string& e : plain->ConnectToEntries())
            if (e.find(":80:") != std::string::npos)
                connectTo += e + ";";
        for (const std::string& e : site.ConnectToEntries())
            if (e.find(":443:") != std::string::npos)
                connectTo += e + ";";
        // Any other host stays on loopback as well.
        connectTo += ":443:127.0.0.1:" + std::to_string(site.Port()) +
                     ";:80:127.0.0.1:" + std::to_string(plain->Port());
        WriteSettingString(kHostSettingsSection, "ConnectTo", connectTo);
        WriteSettingString(kHostSettingsSection, "CaBundle", member.WriteCaBundleWith(site.CaFile()));
        // A remembered member login that the fake member service accepts.
        WriteSettingString("Options", "MemberName", "member");
        WriteSettingString("Options", "MemberPass", "secret");
        WriteSettingInt("Options", "RememberMe", 1);
        // The programs started here need no browser pane (its tests start one of their own).
        WriteSettingInt("Options\\Internet", "UseIntBrowser", 0);
    }

    fakes::FakeEbay site;
    fakes::BidRoutes routes{site};
    std::unique_ptr<fakes::FakeEbay> plain;
    fakes::FakeMemberService member;
};
