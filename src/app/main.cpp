#include "app/QuorvaneApp.h"
#include "platform/Memory.h"

int main(int argc, char** argv) {
    qv::LimitAllocatorArenas();
    return CQuorvaneApp::Run(argc, argv);
}
