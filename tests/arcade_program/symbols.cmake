# velmora-arcade holds nothing of the console layer and the LAN library, and defines each of the
# 24 game functions that the console layer replaces in velmora under its plain name, as the
# game's own.
foreach(v PROGRAM NM)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "${v} not set")
    endif()
endforeach()
set(plain_names
    load_settings credit_display_update coin_prompt_message_update ignition_key_prompt_update
    network_check_stand_alone backdrop_translucent_update aurora_update route_map_landmark_update
    backdrop_off_screen send_sound_requests check_game_start waiting_banner_show car_select_run
    race_cars_start link_receive_records link_send_records player_car_start_course
    road_object_stream_read race_background_update race_progress_update stage_indicator_draw
    route_map_update course_record_beaten course_records_update)
list(LENGTH plain_names count)
if(NOT count EQUAL 24)
    message(FATAL_ERROR "${count} plain names listed, not 24")
endif()
execute_process(COMMAND ${NM} -C ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE symbols ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm ${PROGRAM}: ${rc} ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
# a name or a type of the two libraries, at global scope (the game's own layouts may hold fields
# such as link_record_layout::lan_flag, which a debug build keeps as symbols)
foreach(line IN LISTS lines)
    if(line MATCHES "(^|[^A-Za-z0-9_:])(console|lan)_")
        message(FATAL_ERROR "a symbol of the console layer or the LAN library: ${line}")
    endif()
endforeach()
foreach(name IN LISTS plain_names)
    string(REGEX MATCH "\n[0-9a-f]* [TtWw] ${name}\\(" defined "\n${symbols}")
    if(NOT defined)
        message(FATAL_ERROR "${name} is not defined")
    endif()
endforeach()
