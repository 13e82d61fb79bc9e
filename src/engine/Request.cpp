/*
 * Builds, copies and prints work requests. A request owns the request chained after it through
 * Next, so deleting the head deletes the whole chain unless DetachNext took the rest away first.
 */
#include "engine/Request.h"

#include <cstdio>

#include "core/AuctionItem.h"

CRequest::CRequest(int source) : Source(source), bidTime(AuctionNullTime()), created(AuctionNullTime()) {}

CRequest::CRequest(int source, int type_, void* object_, qv::MessageTarget* window_, int priority, int id,
                   int message, int arg1, int arg2, CRequest* next)
    : Priority(priority),
      type(type_),
      window(window_),
      object(object_),
      Next(next),
      ID(id),
      Message(message),
      Source(source),
      argument1(arg1),
      argument2(arg2),
      bidTime(AuctionNullTime()),
      created(AuctionNullTime()) {}

CRequest::~CRequest() {
    // Each request deletes its successor, which deletes its own successor in turn down the chain.
    delete Next;
}

void CRequest::Copy(const CRequest& o) {
    object = o.object;
    Priority = o.Priority;
    type = o.type;
    window = o.window;
    Next = o.Next;
    ID = o.ID;
    Message = o.Message;
    Source = o.Source;
    argument1 = o.argument1;
    worker = o.worker;
    argument2 = o.argument2;
}

CRequest* CRequest::DetachNext() {
    CRequest* next = Next;
    // Clearing Next hands ownership to the caller, so this request's destructor no longer deletes
    // it.
    Next = nullptr;
    return next;
}

std::string CRequest::DumpText() const {
    char buf[256];
    // Next is printed only as 1 or 0, telling whether a request is chained, never as an address.
    std::snprintf(buf, sizeof buf,
                  "CRequest\r\ntype=%d\tID=%d\tSource=%d\tPriority=%d\tNext=%d\tMessage=%d\r\n", type, ID,
                  Source, Priority, Next ? 1 : 0, Message);
    std::string text = buf;
    AppendTimes(text);
    return text;
}
