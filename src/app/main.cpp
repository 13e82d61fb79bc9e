#include "app/QuorvaneApp.h"

int main(int argc, char** argv) {
    return CQuorvaneApp::Run(argc, argv);
}
