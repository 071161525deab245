// quillon: converts one recording of the older formats to AVI.
//   quillon                     opens the dialog
//   quillon INPUT OUTPUT.avi    converts without a window (exit 0 on success, 1 on failure)
#include "QuillonConvert.h"

#ifdef QUILLON_WITH_DIALOG
#include "CQuillonDlg.h"

#include <QApplication>
#endif

#include <cstdio>
#include <cstring>

namespace {

void Usage(std::FILE* to)
{
    std::fprintf(to, "usage: quillon [INPUT OUTPUT.avi]\n"
                     "  with no arguments the dialog opens; with two the input is converted without a window\n");
}

int ConvertFromCommandLine(const char* input, const char* output)
{
    const ConvertResult r = ConvertRecording(input, output);
    if (!r.Ok()) {
        std::fprintf(stderr, "quillon: %s\n", r.message.c_str());
        return 1;
    }
    if (r.lastRecordCut)
        std::fprintf(stderr, "quillon: warning: the input ends inside its last record; "
                             "that record was written with the bytes present\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3)
        return ConvertFromCommandLine(argv[1], argv[2]);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    if (argc != 1) {
        Usage(stderr);
        return 1;
    }
#ifdef QUILLON_WITH_DIALOG
    QApplication app(argc, argv);
    CQuillonDlg dialog;
    dialog.exec();
    return 0;
#else
    std::fprintf(stderr, "quillon: built without its dialog\n");
    Usage(stderr);
    return 1;
#endif
}
