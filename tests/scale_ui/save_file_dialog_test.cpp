// The save dialog's own check: a name in a folder that does not exist is
// refused and the dialog stays open for another.
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "save_file_dialog.h"

namespace scale::ui {
namespace {

class SaveFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        settings_.Filter = QString::fromUtf8("BMP位图(*.bmp)|*.bmp");
        settings_.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
        settings_.InitDir = dir_.path();
    }
    // Types `name` into the dialog's name box and presses Enter's action.
    void Type(SaveFileDialog& box, const QString& name) {
        auto* edit = box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        box.accept();
    }

    QTemporaryDir dir_;
    CommonDialog settings_;
};

TEST_F(SaveFileDialogTest, RefusesANameInAMissingFolderAndStaysOpen) {
    SaveFileDialog box(nullptr, settings_);
    QStringList refusals;
    box.refuse = [&](QWidget*, const QString& text) { refusals << text; };
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.directory().absolutePath(), dir_.path());

    for (const QString& name : {dir_.filePath(QStringLiteral("missing/out.bmp")),
                                QStringLiteral("missing/out.bmp")}) {
        Type(box, name);
        EXPECT_TRUE(box.isVisible()) << name.toStdString();
        EXPECT_EQ(box.result(), QDialog::Rejected);
    }
    ASSERT_EQ(refusals.size(), 2);
    EXPECT_EQ(refusals[0], MissingFolderText(dir_.filePath(QStringLiteral("missing"))));
    EXPECT_TRUE(refusals[0].contains(QString::fromUtf8("不存在")));
    EXPECT_FALSE(QDir(dir_.filePath(QStringLiteral("missing"))).exists());

    // A name in a folder that is there is taken as typed.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("there")));
    Type(box, dir_.filePath(QStringLiteral("there/out")));
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.selectedFiles(), QStringList{dir_.filePath(QStringLiteral("there/out"))});
    EXPECT_EQ(refusals.size(), 2);
}

}  // namespace
}  // namespace scale::ui
