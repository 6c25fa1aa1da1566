// vavazav: the viewer over the other application's market data.

#include "app/viewer.h"

int main(int argc, char** argv) { return vavazav::app::RunViewer(argc, argv); }
