-- Source of the template database empty.mdb. The build runs it statement by
-- statement through the program's own engine layer (tools/mktemplate.cpp), so it
-- is written in the program's SQL dialect: [bracketed] names, 'single-quoted'
-- text with embedded quotes doubled, the words Yes and No, and the Jet type names.
-- A statement ends with a semicolon at the end of a line.

CREATE TABLE [module] (
  m_id TEXT(50) WITH COMP NOT NULL,
  m_caption TEXT(100) WITH COMP NULL,
  m_count INTEGER,
  m_enabled YESNO,
  m_custom YESNO,
  m_name_field TEXT(64) WITH COMP NULL,
  m_image_field TEXT(64) WITH COMP NULL,
  m_ctl_align TEXT(1) WITH COMP NULL,
  m_ctl_size INTEGER
);
CREATE UNIQUE INDEX module_id ON [module] (m_id);

CREATE TABLE [schema] (
  s_module TEXT(50) WITH COMP NOT NULL,
  s_field TEXT(64) WITH COMP NOT NULL,
  s_type TEXT(20) WITH COMP NULL,
  s_tab TEXT(50) WITH COMP NULL,
  s_group TEXT(50) WITH COMP NULL,
  s_caption TEXT(100) WITH COMP NULL,
  s_default TEXT(255) WITH COMP NULL,
  s_values MEMO,
  s_notes MEMO,
  s_ctl_pos INTEGER,
  s_grid_visible YESNO,
  s_grid_pos INTEGER,
  s_grid_width INTEGER,
  s_grid_group INTEGER,
  s_grid_sort INTEGER
);
CREATE INDEX schema_module ON [schema] (s_module, s_ctl_pos);

CREATE TABLE [rec_log] (
  rec_table TEXT(64) WITH COMP NOT NULL,
  rec_id INTEGER
);
CREATE INDEX rec_log_table ON [rec_log] (rec_table);

-- Collection types and their fields follow.
