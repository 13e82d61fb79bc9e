#include "app/InstanceChannel.h"

#include <QMetaObject>
#include <QTimer>
#include <cstring>

#include "app/CommandLine.h"

namespace {

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

InstanceChannel::InstanceChannel(std::unique_ptr<qv::InstanceServer> server, QObject* parent)
    : QObject(parent), server_(std::move(server)) {
    qRegisterMetaType<ExternalCommandRecord>("ExternalCommandRecord");
    server_->SetLogFunction([](const std::string& line) { qWarning("%s", line.c_str()); });
    // One notifier for the listening socket and every connection still
    // sending its frame; a silent one is dropped by the time-out timer
    // without ever holding up the window.
    notifier_ = std::make_unique<QSocketNotifier>(server_->WatchFd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Serve(); });
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] { Serve(); });
}

void InstanceChannel::Serve() {
    if (!server_ || !server_->IsMain())
        return;
    server_->HandlePending([this](const qv::InstanceMessage& m) { return HandleMessage(m); });
    const int64_t next = server_->MsUntilNextTimeout();
    if (next < 0)
        timeout_.stop();
    else
        timeout_.start(static_cast<int>(next) + 1);
}

InstanceChannel::~InstanceChannel() {
    Close();
}

void InstanceChannel::Close() {
    timeout_.stop();
    notifier_.reset();
    if (server_)
        server_->Close();
}

uint32_t InstanceChannel::HandleMessage(const qv::InstanceMessage& message) {
    switch (message.type) {
        case qv::INSTANCE_ACTIVATE:
            if (!message.payload.empty())
                break;
            QTimer::singleShot(0, this, [this] { emit activateRequested(); });
            return 1;
        case qv::INSTANCE_HANDOVER: {
            ExternalCommandRecord record{};
            if (!DeserializeExternalRecord(message.payload.data(), message.payload.size(), &record)) {
                qWarning("instance socket: hand-over of %zu bytes ignored", message.payload.size());
                return 0;
            }
            if (record.kind != EXTERNAL_KIND_ITEM && record.kind != EXTERNAL_KIND_ITEM_OR_LIST) {
                // A clock request never comes from another program; unknown kinds mean nothing.
                qWarning("instance socket: hand-over of kind %d ignored", record.kind);
                return 0;
            }
            QTimer::singleShot(0, this, [this, record] { emit handoverReceived(record); });
            return 1;
        }
        case qv::INSTANCE_EXTERNAL_MESSAGE:
            if (message.payload.size() == 8 && ReadU32(message.payload.data()) == kExternalMessageClose) {
                QTimer::singleShot(0, this, [this] { emit closeRequested(); });
                return 1;
            }
            break;
        default:
            break;
    }
    qWarning("instance socket: message of type %u (%zu bytes) ignored", message.type, message.payload.size());
    return 0;
}
