# The card group dialog: top of form, page length, left margin and copy mode of a card or
# passbook type, read and written in one command each.
add_library(ps_card_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uInvoiceTypeSetGroup.h ${CMAKE_CURRENT_LIST_DIR}/uInvoiceTypeSetGroup.cpp)
target_link_libraries(ps_card_dialog PUBLIC ps_shell_gui ps_comm Qt6::Widgets)
ps_target_defaults(ps_card_dialog)
