// Sonvix2's entry: the application object. The framework's entry point runs it.
#include "SonvixApp.h"

// The single application object, built by the static initialisers before WinMain.
CSonvixApp theApp;
