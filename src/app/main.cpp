#include "app/OstrelApp.h"

int main(int argc, char** argv) {
  return ostrel::RunOstrel(argc, argv);
}
