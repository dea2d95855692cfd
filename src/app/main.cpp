#include "app/OstrelApp.h"
#include "startup/SecureMain.h"

int main(int argc, char** argv) { return ostrel::RunSecurely("ostrel", argc, argv, ostrel::RunOstrel); }
