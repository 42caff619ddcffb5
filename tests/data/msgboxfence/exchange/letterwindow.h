class TLetterWindow : public QDialog {
    void send();
};

// a window through another window class
class TBigLetterWindow final : public TLetterWindow, private TQuestions {
};
