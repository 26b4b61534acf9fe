// The program's entry: the one application object and the window layer's start.
#include "nKDM.h"

CKesTroRZ300App theApp;

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
