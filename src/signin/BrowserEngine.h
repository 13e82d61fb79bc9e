#pragma once
// Switches for the browser engine, set in the environment before the
// application object is made.
void ConfigureBrowserEngine();
