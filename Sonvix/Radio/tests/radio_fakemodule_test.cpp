// A radio filter module of another make in the program's folder: it refuses the allowed
// formats, and the station stops its start with the message that a wrong filter is
// installed. Runs from a private folder that holds the fake module.
#include <gtest/gtest.h>

#include "radio_test_util.h"
#include "radio_owner.h"
#include "radio_msgbox.h"

using namespace radiotest;

namespace {
radiotest::TestApp theApp("RadioFakeModuleTest");
}

TEST(WrongFilterModule, StartStopsWithTheWrongFilterMessage)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        std::string dir = FreshDir("radio_fake");
        CStationList list((dir + "\\Station.pls").c_str());
        StationEntry* entry =
            list.AddStation("http://127.0.0.1:9/none.mp3", "", "Fremd", 0, 3, "", "", 0, 0, "", "", 0, 10, false, false);
        TestOwner owner(dir);
        auto* station = new RadioStation(entry);
        std::vector<uid::DialogEvent> boxes;
        {
            MessageBoxWatcher watcher(nullptr, 1);
            EXPECT_EQ(station->StartPlaying(&owner), E_FAIL);
            boxes = watcher.Result();
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Falscher DirectShow Filter installiert!\nBitte Programm neu installieren.");
        EXPECT_NE(station->GetRadio(), nullptr) << "the object stays for the form to release";
        station->ReleaseRadio();
        {
            MessageBoxWatcher watcher(nullptr, 2);
            EXPECT_EQ(station->Record(&owner, dir.c_str(), "", 0), E_FAIL);
            boxes = watcher.Result();
        }
        EXPECT_FALSE(station->IsRecording());
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, "Falscher DirectShow Filter installiert!\nBitte Programm neu installieren.");
        EXPECT_EQ(boxes[1].text,
                  "Initialisierung fehlgeschlagen.\nBitte überprüfen Sie Ihre Soundkarten- und DirectX-Installation!");
        delete station;
        list.SetModified(false);
    }
    CoUninitialize();
}
