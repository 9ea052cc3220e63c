// SDL's virtual joysticks for the wheel tests: a wheel, pedals and shifters attached, moved and
// detached as a player would, each frame's state brought in with SDL_UpdateJoysticks. Two
// devices made from one description share a GUID, as two of one model do.
#pragma once

#include "host/wheel_extras.h"
#include "host/wheel_setup.h"
#include "support/console_doubles/wheel_setup_doubles.h"
#include "support/temp_dir.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

struct virtual_device {
    SDL_JoystickID id = 0;
    SDL_Joystick *handle = nullptr;  // the test's own, to move it
};

struct joystick_fixture : testing::Test {
    temp_dir dir;
    std::vector<virtual_device> attached;

    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMEPAD)) << SDL_GetError();
        wheel_setup = wheel_setup_record{};
        host_wheel_extras = wheel_extras{};
        wheel_setup_double = wheel_setup_double_record{};
        wheel_setup_sdl = wheel_setup_calls{SDL_AddGamepadMapping};
    }
    void TearDown() override
    {
        for (virtual_device &d : attached)
            if (d.handle)
                SDL_CloseJoystick(d.handle);
        for (SDL_Joystick *j : wheel_setup.devices)
            if (j)
                SDL_CloseJoystick(j);
        for (SDL_Joystick *j : host_wheel_extras.slots)
            if (j)
                SDL_CloseJoystick(j);
        SDL_Quit();
        wheel_setup = wheel_setup_record{};
        host_wheel_extras = wheel_extras{};
    }

    // Attaches a device, sets its axes to their rest, and tells both modules of its arrival.
    virtual_device attach(const char *name, int axes, int buttons, int hats, std::vector<int32_t> rest = {},
                          SDL_JoystickType type = SDL_JOYSTICK_TYPE_WHEEL)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = static_cast<Uint16>(type);
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.name = name;
        virtual_device d;
        d.id = SDL_AttachVirtualJoystick(&desc);
        EXPECT_NE(d.id, 0u) << SDL_GetError();
        d.handle = SDL_OpenJoystick(d.id);
        EXPECT_NE(d.handle, nullptr) << SDL_GetError();
        for (size_t a = 0; a < rest.size(); a++)
            SDL_SetJoystickVirtualAxis(d.handle, static_cast<int>(a), static_cast<Sint16>(rest[a]));
        SDL_UpdateJoysticks();
        wheel_setup_device_added(d.id);
        wheel_extras_device_added(d.id);
        attached.push_back(d);
        return d;
    }
    // Unplugged: both modules told, as the event loop does.
    void detach(virtual_device &d)
    {
        SDL_CloseJoystick(d.handle);
        d.handle = nullptr;
        for (virtual_device &a : attached)
            if (a.id == d.id)
                a.handle = nullptr;
        SDL_DetachVirtualJoystick(d.id);
        wheel_setup_device_removed(d.id);
        wheel_extras_device_removed(d.id);
    }
    static void axis(const virtual_device &d, int a, int32_t v)
    {
        SDL_SetJoystickVirtualAxis(d.handle, a, static_cast<Sint16>(v));
    }
    static void button(const virtual_device &d, int b, bool down)
    {
        SDL_SetJoystickVirtualButton(d.handle, b, down);
    }
    // One frame of the controls hook.
    static SDL_JoystickID frame()
    {
        SDL_UpdateJoysticks();
        return wheel_setup_frame();
    }
    static std::string guid_of(const virtual_device &d)
    {
        char text[guid_text_size];
        SDL_GUIDToString(SDL_GetJoystickGUIDForID(d.id), text, sizeof text);
        return text;
    }
};
