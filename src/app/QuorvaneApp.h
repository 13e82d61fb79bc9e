#pragma once
struct CQuorvaneApp {
    static int Run(int, char**) { return 0; }
};
