#pragma once
// One piece of work for the worker threads: an operation code, the object it
// acts on, a priority, the window to notify and optionally a chained request
// queued when this one completes.
#include <cstdint>
#include <string>

#include "core/BaseItem.h"
#include "core/Time.h"
#include "engine/RequestTypes.h"
#include "platform/MessageTarget.h"

class CRequest : public CBaseReqItem {
public:
    explicit CRequest(int source = 0);
    CRequest(int source, int type, void* object, qv::MessageTarget* window, int priority, int id, int message,
             int argument1, int argument2, CRequest* next);
    // Deletes a chained request that is still attached.
    ~CRequest() override;
    CRequest(const CRequest&) = delete;
    CRequest& operator=(const CRequest&) = delete;

    // Copies object, priority, type, window, chained request, id, message, source,
    // both executor arguments and the worker; not the options and not the times.
    // The chained request is shared afterwards: detach it from one of the two.
    void Copy(const CRequest& other);
    void AddSourceBits(int bits) { Source |= bits; }
    // Takes the chained request away from this request.
    CRequest* DetachNext();
    // The request's diagnostic text: its fields, then the begin and end times.
    std::string DumpText() const;

    int Priority = 0;
    int type = 0;
    qv::MessageTarget* window = nullptr;
    void* object = nullptr;
    CRequest* Next = nullptr;
    int ID = -1;
    int Message = 5;
    int Source = 0;
    int argument1 = 0;
    int worker = 0;
    int argument2 = 0;
    int options = 0;
    int value = 0;
    CTime bidTime;
    CTime created;
    // A bid is sent when the program clock's ticks reach this (its moment on
    // eBay's clock); 0: as soon as a worker takes it.
    uint64_t releaseTick = 0;
};
