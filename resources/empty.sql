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
--
-- One [module] row per collection type, then one [schema] row per field in
-- editor order. s_ctl_pos is tab index * 100 + position on the tab; a null
-- s_tab is the tab General. s_caption is null where the label made from the
-- field name (without its heading) reads well. The grid shows the columns
-- with s_grid_visible Yes at positions 0, 1, 2...; hidden columns follow them,
-- and Image and LongText fields, which have no grid column, keep position 999.
-- Defaults are text converted by the column's type: Bool defaults are True.
-- Field names that the catalogue fill writes to (Title, Author, ISBN, UPC,
-- Publisher, PubYear, Pages, Format, Edition, Studio, Director, Year, Cast,
-- AspectRatio, Platform, Genre, ESRB, Description) must keep these spellings.
-- Only Book, Movie and Game have ISBN or UPC fields: either one enables the
-- barcode scanner, whose look-up works for those three types only.

-- Movies: Fill and the barcode scanner use Title and UPC and fill Studio, Director, Year, Format, Cast, AspectRatio, UPC and Description.
INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_image_field, m_ctl_align, m_ctl_size) VALUES
  ('Movie', 'Movies', 0, Yes, No, 'Title', 'Cover', 'R', 0);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Title', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'The movie''s title.
Fill looks the movie up by its UPC, or by this title when the UPC is empty.', 0, Yes, 0, 200, -1, 1);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Year', 'Number', NULL, NULL, NULL, NULL, NULL, 'Year of the original release.', 1, Yes, 1, 45, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Format', 'ShortText', NULL, NULL, NULL, NULL, '4K UHD
Blu-ray
Blu-ray 3D
DVD
HD DVD
VHS
LaserDisc
Digital', NULL, 2, Yes, 2, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Genre', 'ShortText', NULL, NULL, NULL, NULL, 'Action
Adventure
Animation
Comedy
Crime
Documentary
Drama
Family
Fantasy
Horror
Musical
Mystery
Romance
Science Fiction
Thriller
War
Western', NULL, 3, Yes, 3, 90, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'MPAARating', 'ShortText', NULL, NULL, 'Rated', NULL, 'G
PG
PG-13
R
NC-17
Not Rated
Unrated', 'MPAA rating as printed on the case.', 4, Yes, 4, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Cover', 'Image', NULL, NULL, NULL, NULL, NULL, 'Picture of the front cover. Fill stores the catalogue''s picture here when it is empty.', 5, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Director', 'ShortText', 'Details', 'Credits', NULL, NULL, NULL, NULL, 100, Yes, 5, 130, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Studio', 'ShortText', 'Details', 'Credits', NULL, NULL, NULL, NULL, 101, No, 7, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Cast', 'LongText', 'Details', 'Credits', NULL, NULL, NULL, 'Leading actors, separated by semicolons as the catalogue lists them.', 102, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'UPC', 'ShortText', 'Details', 'Release', NULL, NULL, NULL, 'The barcode number on the back of the case.
Type or scan it, then use Fill to complete the record from the online catalogue.', 103, No, 8, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Edition', 'ShortText', 'Details', 'Release', NULL, NULL, 'Standard
Special Edition
Collector''s Edition
Director''s Cut
Extended Edition
Limited Edition
Steelbook
Box Set', NULL, 104, No, 9, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Runtime', 'Number', 'Details', 'Release', NULL, NULL, NULL, 'Running time in minutes.', 105, No, 10, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'AspectRatio', 'ShortText', 'Details', 'Release', NULL, NULL, '1.33:1
1.66:1
1.78:1
1.85:1
2.35:1
2.39:1
2.40:1', NULL, 106, No, 11, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Region', 'ShortText', 'Details', 'Release', NULL, NULL, 'Region 1
Region 2
Region 3
Region 4
Region A
Region B
Region C
Region Free', NULL, 107, No, 12, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Discs', 'Number', 'Details', 'Release', NULL, NULL, NULL, 'Number of discs in the case.', 108, No, 13, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Language', 'ShortText', 'Details', 'Release', NULL, NULL, NULL, NULL, 109, No, 14, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Subtitles', 'ShortText', 'Details', 'Release', NULL, NULL, NULL, NULL, 110, No, 15, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Owned', 'Bool', 'Personal', 'Collection', NULL, 'True', NULL, 'Clear it for an item you do not own yet, such as one on your wish list.', 200, No, 16, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Watched', 'Bool', 'Personal', 'Collection', NULL, NULL, NULL, NULL, 201, No, 17, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Condition', 'ShortText', 'Personal', 'Collection', NULL, NULL, 'Mint
Near Mint
Very Good
Good
Fair
Poor', NULL, 202, No, 18, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'MyRating', 'ShortText', 'Personal', 'Collection', NULL, NULL, '1 - Poor
2 - Fair
3 - Good
4 - Very Good
5 - Excellent', 'Your own rating of the title.', 203, Yes, 6, 85, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Location', 'ShortText', 'Personal', 'Collection', NULL, NULL, NULL, 'Where the item is kept: room, shelf, box...', 204, No, 19, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'LoanedTo', 'ShortText', 'Personal', 'Collection', NULL, NULL, NULL, 'Who has borrowed the item. Clear it when it comes back.', 205, No, 20, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Value', 'Number$', 'Personal', 'Collection', NULL, NULL, NULL, 'What the item would fetch today, as you estimate it.', 206, No, 21, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'PurchaseDate', 'DateTime', 'Personal', 'Purchase', NULL, NULL, NULL, 'The day you bought it.', 207, No, 22, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'PurchasePrice', 'Number$', 'Personal', 'Purchase', NULL, NULL, NULL, NULL, 208, No, 23, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'PurchaseStore', 'ShortText', 'Personal', 'Purchase', NULL, NULL, NULL, NULL, 209, No, 24, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Description', 'LongText', 'Notes', 'Summary', NULL, NULL, NULL, 'Plot summary.
Filled with the product description when you use Fill.', 300, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Movie', 'Notes', 'LongText', 'Notes', 'Comments', NULL, NULL, NULL, 'Anything else worth remembering about this item.', 301, No, 999, NULL, NULL, NULL);

-- Books: Fill and the barcode scanner use ISBN, Title and Author and fill Title, Edition, PubYear, Author, Publisher, ISBN, UPC, Pages, Format and Description.
INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_image_field, m_ctl_align, m_ctl_size) VALUES
  ('Book', 'Books', 0, Yes, No, 'Title', 'Cover', 'R', 0);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Title', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'The book''s title.
Fill looks the book up by its ISBN, or by title and author when the ISBN is empty.', 0, Yes, 0, 200, -1, 1);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Author', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'Several authors are separated by semicolons.', 1, Yes, 1, 140, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'ISBN', 'ShortText', NULL, NULL, NULL, NULL, NULL, '10 or 13 digits as printed on the back cover; blanks and hyphens are ignored.
Type or scan it, then use Fill to complete the record from the online catalogue.', 2, No, 7, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Format', 'ShortText', NULL, NULL, NULL, NULL, 'Hardcover
Paperback
Mass Market Paperback
Trade Paperback
Library Binding
Board Book
Spiral-bound
Audio CD
E-book', NULL, 3, Yes, 3, 90, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Genre', 'ShortText', NULL, NULL, NULL, NULL, 'Biography
Children''s
Classics
Cookery
Fantasy
Fiction
History
Horror
Mystery
Non-fiction
Poetry
Reference
Romance
Science
Science Fiction
Self-help
Thriller
Travel
Young Adult', NULL, 4, Yes, 4, 90, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Cover', 'Image', NULL, NULL, NULL, NULL, NULL, 'Picture of the front cover. Fill stores the catalogue''s picture here when it is empty.', 5, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Publisher', 'ShortText', 'Details', 'Publication', NULL, NULL, NULL, NULL, 100, Yes, 5, 120, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'PubYear', 'Number', 'Details', 'Publication', NULL, NULL, NULL, 'Year of publication.', 101, Yes, 2, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Edition', 'ShortText', 'Details', 'Publication', NULL, NULL, 'First Edition
Second Edition
Revised Edition
Reprint
Book Club Edition
Limited Edition
Anniversary Edition', NULL, 102, No, 8, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Printing', 'ShortText', 'Details', 'Publication', NULL, NULL, NULL, 'Printing (impression) of the edition, e.g. 1st printing.', 103, No, 9, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Pages', 'Number', 'Details', 'Publication', NULL, NULL, NULL, NULL, 104, No, 10, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Language', 'ShortText', 'Details', 'Publication', NULL, NULL, NULL, NULL, 105, No, 11, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'UPC', 'ShortText', 'Details', 'Publication', NULL, NULL, NULL, 'Filled from the catalogue when the book has one. Barcodes of books are scanned by ISBN.', 106, No, 12, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'SeriesName', 'ShortText', 'Details', 'Series', NULL, NULL, NULL, 'Name of the series the book belongs to.', 107, No, 13, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'SeriesNumber', 'NumberF', 'Details', 'Series', NULL, NULL, NULL, 'Place of the book in its series; 2.5 for a novella between books 2 and 3.', 108, No, 14, 60, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Illustrator', 'ShortText', 'Details', 'Contributors', NULL, NULL, NULL, NULL, 109, No, 15, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Translator', 'ShortText', 'Details', 'Contributors', NULL, NULL, NULL, NULL, 110, No, 16, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Owned', 'Bool', 'Personal', 'Collection', NULL, 'True', NULL, 'Clear it for an item you do not own yet, such as one on your wish list.', 200, No, 17, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'HasRead', 'Bool', 'Personal', 'Collection', 'Read', NULL, NULL, NULL, 201, No, 18, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Signed', 'Bool', 'Personal', 'Collection', NULL, NULL, NULL, 'Signed or inscribed by the author.', 202, No, 19, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Condition', 'ShortText', 'Personal', 'Collection', NULL, NULL, 'As New
Fine
Very Good
Good
Fair
Poor', 'Condition of the book; describe the dust jacket under Notes.', 203, No, 20, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'MyRating', 'ShortText', 'Personal', 'Collection', NULL, NULL, '1 - Poor
2 - Fair
3 - Good
4 - Very Good
5 - Excellent', 'Your own rating of the book.', 204, Yes, 6, 85, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Location', 'ShortText', 'Personal', 'Collection', NULL, NULL, NULL, 'Where the item is kept: room, shelf, box...', 205, No, 21, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'LoanedTo', 'ShortText', 'Personal', 'Collection', NULL, NULL, NULL, 'Who has borrowed the item. Clear it when it comes back.', 206, No, 22, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Value', 'Number$', 'Personal', 'Collection', NULL, NULL, NULL, 'What the item would fetch today, as you estimate it.', 207, No, 23, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'PurchaseDate', 'DateTime', 'Personal', 'Purchase', NULL, NULL, NULL, 'The day you bought it.', 208, No, 24, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'PurchasePrice', 'Number$', 'Personal', 'Purchase', NULL, NULL, NULL, NULL, 209, No, 25, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'PurchaseStore', 'ShortText', 'Personal', 'Purchase', NULL, NULL, NULL, NULL, 210, No, 26, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Description', 'LongText', 'Notes', 'Summary', NULL, NULL, NULL, 'Synopsis or the publisher''s description.
Filled with the product description when you use Fill.', 300, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Book', 'Notes', 'LongText', 'Notes', 'Comments', NULL, NULL, NULL, 'Anything else worth remembering about this item.', 301, No, 999, NULL, NULL, NULL);

-- Games: Fill and the barcode scanner use Title and UPC and fill Publisher, Studio, Platform, Year, Genre, ESRB, UPC and Description.
INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_image_field, m_ctl_align, m_ctl_size) VALUES
  ('Game', 'Games', 0, Yes, No, 'Title', 'Cover', 'R', 0);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Title', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'The game''s title.
Fill looks the game up by its UPC, or by this title when the UPC is empty.', 0, Yes, 0, 200, -1, 1);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Platform', 'ShortText', NULL, NULL, NULL, NULL, 'Nintendo Switch
PlayStation 5
PlayStation 4
PlayStation 3
PlayStation 2
PlayStation
PlayStation Vita
PSP
Xbox Series X
Xbox One
Xbox 360
Xbox
PC
Mac
Wii U
Wii
GameCube
Nintendo 64
Super Nintendo
NES
Nintendo 3DS
Nintendo DS
Game Boy Advance
Game Boy
Sega Dreamcast
Sega Saturn
Sega Genesis', NULL, 1, Yes, 1, 110, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Genre', 'ShortText', NULL, NULL, NULL, NULL, 'Action
Adventure
Fighting
Music
Party
Platformer
Puzzle
Racing
Role-Playing
Shooter
Simulation
Sports
Strategy', NULL, 2, Yes, 2, 90, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'ESRB', 'ShortText', NULL, NULL, NULL, NULL, 'Early Childhood
Everyone
Everyone 10+
Teen
Mature
Adults Only
Rating Pending', 'ESRB age rating as printed on the box.', 3, Yes, 3, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Year', 'Number', NULL, NULL, NULL, NULL, NULL, 'Year of release.', 4, Yes, 4, 45, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Cover', 'Image', NULL, NULL, NULL, NULL, NULL, 'Picture of the box front. Fill stores the catalogue''s picture here when it is empty.', 5, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Publisher', 'ShortText', 'Details', 'Release', NULL, NULL, NULL, NULL, 100, Yes, 5, 120, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Studio', 'ShortText', 'Details', 'Release', 'Developer', NULL, NULL, 'Studio that developed the game.', 101, No, 8, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'UPC', 'ShortText', 'Details', 'Release', NULL, NULL, NULL, 'The barcode number on the back of the box.
Type or scan it, then use Fill to complete the record from the online catalogue.', 102, No, 9, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Edition', 'ShortText', 'Details', 'Release', NULL, NULL, 'Standard
Collector''s Edition
Limited Edition
Deluxe Edition
Game of the Year
Greatest Hits
Platinum
Player''s Choice', NULL, 103, No, 10, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Region', 'ShortText', 'Details', 'Release', NULL, NULL, 'NTSC-U
NTSC-J
PAL
Region Free', NULL, 104, No, 11, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Players', 'ShortText', 'Details', 'Gameplay', NULL, NULL, '1
1-2
1-4
2-4
1-8', 'Number of players on one console.', 105, No, 12, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'OnlinePlay', 'Bool', 'Details', 'Gameplay', NULL, NULL, NULL, 'The game can be played online.', 106, No, 13, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'HasBox', 'Bool', 'Details', 'Contents', NULL, NULL, NULL, 'The original box or case is present.', 107, No, 14, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'HasManual', 'Bool', 'Details', 'Contents', NULL, NULL, NULL, 'The original manual is present.', 108, No, 15, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Sealed', 'Bool', 'Details', 'Contents', NULL, NULL, NULL, 'Still factory sealed.', 109, No, 16, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Owned', 'Bool', 'Personal', 'Collection', NULL, 'True', NULL, 'Clear it for an item you do not own yet, such as one on your wish list.', 200, No, 17, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Condition', 'ShortText', 'Personal', 'Collection', NULL, NULL, 'Mint
Near Mint
Very Good
Good
Fair
Poor', NULL, 201, No, 18, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'MyRating', 'ShortText', 'Personal', 'Collection', NULL, NULL, '1 - Poor
2 - Fair
3 - Good
4 - Very Good
5 - Excellent', 'Your own rating of the game.', 202, Yes, 7, 85, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Location', 'ShortText', 'Personal', 'Collection', NULL, NULL, NULL, 'Where the item is kept: room, shelf, box...', 203, No, 19, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'LoanedTo', 'ShortText', 'Personal', 'Collection', NULL, NULL, NULL, 'Who has borrowed the item. Clear it when it comes back.', 204, No, 20, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Value', 'Number$', 'Personal', 'Collection', NULL, NULL, NULL, 'What the item would fetch today, as you estimate it.', 205, No, 21, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Completed', 'Bool', 'Personal', 'Progress', NULL, NULL, NULL, 'You have finished the game.', 206, Yes, 6, 65, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'HoursPlayed', 'NumberF', 'Personal', 'Progress', NULL, NULL, NULL, 'Time played, in hours.', 207, No, 22, 60, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'PurchaseDate', 'DateTime', 'Personal', 'Purchase', NULL, NULL, NULL, 'The day you bought it.', 208, No, 23, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'PurchasePrice', 'Number$', 'Personal', 'Purchase', NULL, NULL, NULL, NULL, 209, No, 24, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'PurchaseStore', 'ShortText', 'Personal', 'Purchase', NULL, NULL, NULL, NULL, 210, No, 25, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Description', 'LongText', 'Notes', 'Summary', NULL, NULL, NULL, 'Filled with the product description when you use Fill.', 300, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Game', 'Notes', 'LongText', 'Notes', 'Comments', NULL, NULL, NULL, 'Anything else worth remembering about this item.', 301, No, 999, NULL, NULL, NULL);

-- Wine: the cellar tab keeps the stock, one record per wine and vintage.
INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_image_field, m_ctl_align, m_ctl_size) VALUES
  ('Wine', 'Wine', 0, Yes, No, 'Name', 'Label', 'R', 0);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Name', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'The wine''s name or cuvee as on the label.', 0, Yes, 0, 170, -1, 1);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Winery', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'Producer, estate or chateau.', 1, Yes, 1, 140, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Vintage', 'Number', NULL, NULL, NULL, NULL, NULL, 'Year of the harvest; leave empty for a non-vintage wine.', 2, Yes, 2, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'WineType', 'ShortText', NULL, NULL, 'Type', NULL, 'Red
White
Rose
Sparkling
Dessert
Fortified', NULL, 3, Yes, 3, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Varietal', 'ShortText', NULL, NULL, 'Grape', NULL, 'Cabernet Sauvignon
Merlot
Pinot Noir
Syrah
Zinfandel
Malbec
Sangiovese
Tempranillo
Grenache
Nebbiolo
Chardonnay
Sauvignon Blanc
Riesling
Pinot Grigio
Chenin Blanc
Gewurztraminer
Viognier
Blend', 'Main grape variety, or Blend.', 4, Yes, 4, 120, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Label', 'Image', NULL, NULL, NULL, NULL, NULL, 'Picture of the label.', 5, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Country', 'ShortText', 'Details', 'Origin', NULL, NULL, 'Argentina
Australia
Austria
Chile
France
Germany
Italy
New Zealand
Portugal
South Africa
Spain
United States', NULL, 100, Yes, 5, 90, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Region', 'ShortText', 'Details', 'Origin', NULL, NULL, NULL, 'Wine region, e.g. Bordeaux or Napa Valley.', 101, No, 8, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Appellation', 'ShortText', 'Details', 'Origin', NULL, NULL, NULL, 'Appellation or classification, e.g. Pauillac or DOCG.', 102, No, 9, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'BottleSize', 'ShortText', 'Details', 'Bottle', NULL, '750 ml', '187 ml
375 ml
500 ml
750 ml
1.5 l
3 l
6 l', NULL, 103, No, 10, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Alcohol', 'NumberF', 'Details', 'Bottle', 'Alcohol %', NULL, NULL, 'Alcohol by volume, in percent, e.g. 13.5', 104, No, 11, 60, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Closure', 'ShortText', 'Details', 'Bottle', NULL, NULL, 'Cork
Synthetic Cork
Screw Cap
Glass Stopper', NULL, 105, No, 12, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'DrinkFrom', 'Number', 'Details', 'Drinking window', NULL, NULL, NULL, 'First year in which the wine is ready to drink.', 106, No, 13, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'DrinkUntil', 'Number', 'Details', 'Drinking window', NULL, NULL, NULL, 'Last year in which the wine will be at its best.', 107, No, 14, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Quantity', 'Number', 'Cellar', 'Stock', NULL, '1', NULL, 'Bottles you have; 0 once the last one is drunk.', 200, Yes, 6, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Location', 'ShortText', 'Cellar', 'Stock', NULL, NULL, NULL, 'Cellar, rack or bin.', 201, No, 15, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Value', 'Number$', 'Cellar', 'Stock', NULL, NULL, NULL, 'Estimated value of one bottle today.', 202, No, 16, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'PurchaseDate', 'DateTime', 'Cellar', 'Purchase', NULL, NULL, NULL, 'The day you bought it.', 203, No, 17, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'PurchasePrice', 'Number$', 'Cellar', 'Purchase', NULL, NULL, NULL, 'Price of one bottle.', 204, No, 18, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'PurchaseStore', 'ShortText', 'Cellar', 'Purchase', NULL, NULL, NULL, 'Merchant, winery or auction.', 205, No, 19, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'TastedOn', 'DateTime', 'Tasting', 'Tasting', NULL, NULL, NULL, 'When you last opened a bottle.', 300, No, 20, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Score', 'Number', 'Tasting', 'Tasting', 'My Score', NULL, NULL, 'Your score out of 100.', 301, Yes, 7, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'CriticScore', 'Number', 'Tasting', 'Tasting', NULL, NULL, NULL, 'A critic''s score out of 100.', 302, No, 21, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'TastingNotes', 'LongText', 'Tasting', 'Tasting', NULL, NULL, NULL, 'Colour, nose, palate, finish; what you ate with it.', 303, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Wine', 'Notes', 'LongText', 'Notes', 'Comments', NULL, NULL, NULL, 'Anything else worth remembering about this item.', 400, No, 999, NULL, NULL, NULL);

-- Coins: two pictures, the obverse shows in the image view.
INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_image_field, m_ctl_align, m_ctl_size) VALUES
  ('Coin', 'Coins', 0, Yes, No, 'Name', 'Obverse', 'R', 0);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Name', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'What the coin is, e.g. 1909-S VDB Lincoln Cent.', 0, Yes, 0, 190, -1, 1);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Country', 'ShortText', NULL, NULL, NULL, NULL, 'Australia
Austria
Canada
China
France
Germany
Italy
Japan
Mexico
Netherlands
Russia
South Africa
Spain
Switzerland
United Kingdom
United States', NULL, 1, Yes, 1, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Denomination', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'Face value, e.g. 1 Cent or 2 Euro.', 2, Yes, 4, 90, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Year', 'Number', NULL, NULL, NULL, NULL, NULL, 'Year struck on the coin.', 3, Yes, 2, 45, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'MintMark', 'ShortText', NULL, NULL, NULL, NULL, 'P
D
S
W
O
CC', 'Letter of the mint; leave empty when the coin has none.', 4, Yes, 3, 45, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Series', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'Design or series, e.g. Morgan Dollar.', 5, No, 7, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Variety', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'Die variety or error, e.g. Doubled Die Obverse.', 6, No, 8, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Obverse', 'Image', NULL, NULL, NULL, NULL, NULL, 'Picture of the front (heads).', 7, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Reverse', 'Image', NULL, NULL, NULL, NULL, NULL, 'Picture of the back (tails).', 8, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Composition', 'ShortText', 'Details', 'Characteristics', NULL, NULL, 'Gold
Silver
Platinum
Copper
Bronze
Brass
Nickel
Copper-Nickel
Zinc
Steel
Aluminium
Bi-metallic', NULL, 100, No, 9, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Weight', 'NumberF', 'Details', 'Characteristics', NULL, NULL, NULL, 'Weight in grams.', 101, No, 10, 60, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Diameter', 'NumberF', 'Details', 'Characteristics', NULL, NULL, NULL, 'Diameter in millimetres.', 102, No, 11, 60, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Edge', 'ShortText', 'Details', 'Characteristics', NULL, NULL, 'Reeded
Plain
Lettered
Ornamented
Segmented', NULL, 103, No, 12, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Strike', 'ShortText', 'Details', 'Characteristics', NULL, NULL, 'Business
Proof
Specimen
Prooflike', NULL, 104, No, 13, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Mintage', 'NumberF', 'Details', 'Characteristics', NULL, NULL, NULL, 'Number of coins struck. Large mintages exceed ten billion, so this is a decimal number.', 105, No, 14, 60, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'CatalogNumber', 'ShortText', 'Details', 'Reference', 'Catalog #', NULL, NULL, 'Number in a standard catalogue, e.g. KM# 132.', 106, No, 15, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Catalog', 'ShortText', 'Details', 'Reference', NULL, NULL, 'Krause (KM)
Red Book
Seaby
Spink
Schon', NULL, 107, No, 16, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Grade', 'ShortText', 'Collection', 'Grading', NULL, NULL, 'P-1
FR-2
AG-3
G-4
VG-8
F-12
VF-20
VF-30
XF-40
XF-45
AU-50
AU-55
AU-58
MS-60
MS-62
MS-63
MS-64
MS-65
MS-66
MS-67
MS-68
MS-69
MS-70
PR-65
PR-69
PR-70', 'Sheldon grade.', 200, Yes, 5, 60, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'GradingService', 'ShortText', 'Collection', 'Grading', NULL, NULL, 'PCGS
NGC
ANACS
ICG
Raw', 'Service that certified the grade, or Raw for an ungraded coin.', 201, No, 17, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'CertNumber', 'ShortText', 'Collection', 'Grading', 'Cert #', NULL, NULL, 'Certificate number on the holder.', 202, No, 18, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Owned', 'Bool', 'Collection', 'Holdings', NULL, 'True', NULL, 'Clear it for an item you do not own yet, such as one on your wish list.', 203, No, 19, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Quantity', 'Number', 'Collection', 'Holdings', NULL, '1', NULL, NULL, 204, No, 20, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Location', 'ShortText', 'Collection', 'Holdings', NULL, NULL, NULL, 'Album, folder, box or safe.', 205, No, 21, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Value', 'Number$', 'Collection', 'Holdings', NULL, NULL, NULL, 'What the item would fetch today, as you estimate it.', 206, Yes, 6, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'PurchaseDate', 'DateTime', 'Collection', 'Purchase', NULL, NULL, NULL, 'The day you bought it.', 207, No, 22, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'PurchasePrice', 'Number$', 'Collection', 'Purchase', NULL, NULL, NULL, NULL, 208, No, 23, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'PurchaseSeller', 'ShortText', 'Collection', 'Purchase', NULL, NULL, NULL, 'Dealer, show or auction where you bought it.', 209, No, 24, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Provenance', 'LongText', 'Notes', 'History', NULL, NULL, NULL, 'Earlier owners, auctions and pedigree.', 300, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Coin', 'Notes', 'LongText', 'Notes', 'Comments', NULL, NULL, NULL, 'Anything else worth remembering about this item.', 301, No, 999, NULL, NULL, NULL);

-- Stamps.
INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_image_field, m_ctl_align, m_ctl_size) VALUES
  ('Stamp', 'Stamps', 0, Yes, No, 'Name', 'Picture', 'R', 0);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Name', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'Design or subject of the stamp, e.g. Inverted Jenny.', 0, Yes, 0, 190, -1, 1);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Country', 'ShortText', NULL, NULL, NULL, NULL, 'Australia
Austria
Canada
China
France
Germany
Great Britain
India
Italy
Japan
Netherlands
Switzerland
United States', NULL, 1, Yes, 1, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Year', 'Number', NULL, NULL, NULL, NULL, NULL, 'Year of issue.', 2, Yes, 2, 45, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Denomination', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'Face value as printed, e.g. 24c.', 3, Yes, 4, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'CatalogNumber', 'ShortText', NULL, NULL, 'Catalog #', NULL, NULL, 'Number in the catalogue named below, e.g. C3a.', 4, Yes, 3, 75, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Catalog', 'ShortText', NULL, NULL, NULL, NULL, 'Scott
Stanley Gibbons
Michel
Yvert et Tellier
Facit
Sakura', NULL, 5, No, 7, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Picture', 'Image', NULL, NULL, NULL, NULL, NULL, 'Scan of the stamp.', 6, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'IssueDate', 'DateTime', 'Details', 'Issue', NULL, NULL, NULL, 'First day of issue.', 100, No, 8, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Topic', 'ShortText', 'Details', 'Issue', NULL, NULL, 'Animals
Art
Birds
Christmas
Famous People
Flowers
Flags
Maps
Military
Royalty
Ships
Space
Sports
Transport', NULL, 101, No, 9, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Color', 'ShortText', 'Details', 'Issue', NULL, NULL, NULL, 'Colour or colours of the design.', 102, No, 10, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Designer', 'ShortText', 'Details', 'Issue', NULL, NULL, NULL, NULL, 103, No, 11, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'PrintMethod', 'ShortText', 'Details', 'Production', 'Printing', NULL, 'Engraved
Lithography
Offset
Photogravure
Letterpress
Typography', NULL, 104, No, 12, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Perforation', 'ShortText', 'Details', 'Production', NULL, NULL, NULL, 'Gauge, e.g. 11 or 10.5 x 11; Imperf. when there is none.', 105, No, 13, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Watermark', 'ShortText', 'Details', 'Production', NULL, NULL, NULL, NULL, 106, No, 14, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Format', 'ShortText', 'Details', 'Item', NULL, NULL, 'Single
Pair
Block of 4
Strip
Sheetlet
Souvenir Sheet
Full Sheet
Booklet
Cover
First Day Cover
Postal Card', NULL, 107, No, 15, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Condition', 'ShortText', 'Collection', 'Grading', NULL, NULL, 'Mint Never Hinged
Mint Hinged
Unused No Gum
Used
Cancelled to Order', NULL, 200, Yes, 5, 110, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Centering', 'ShortText', 'Collection', 'Grading', NULL, NULL, 'Superb
Extremely Fine
Very Fine
Fine
Very Good
Good', NULL, 201, No, 16, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Faults', 'ShortText', 'Collection', 'Grading', NULL, NULL, NULL, 'Thins, creases, short perforations, toning...', 202, No, 17, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Owned', 'Bool', 'Collection', 'Holdings', NULL, 'True', NULL, 'Clear it for an item you do not own yet, such as one on your wish list.', 203, No, 18, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Quantity', 'Number', 'Collection', 'Holdings', NULL, '1', NULL, NULL, 204, No, 19, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Location', 'ShortText', 'Collection', 'Holdings', NULL, NULL, NULL, 'Album and page, or stock book.', 205, No, 20, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'CatalogValue', 'Number$', 'Collection', 'Holdings', 'Cat. Value', NULL, NULL, 'Value given by the catalogue.', 206, No, 21, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Value', 'Number$', 'Collection', 'Holdings', NULL, NULL, NULL, 'What the item would fetch today, as you estimate it.', 207, Yes, 6, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'PurchaseDate', 'DateTime', 'Collection', 'Purchase', NULL, NULL, NULL, 'The day you bought it.', 208, No, 22, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'PurchasePrice', 'Number$', 'Collection', 'Purchase', NULL, NULL, NULL, NULL, 209, No, 23, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'PurchaseSeller', 'ShortText', 'Collection', 'Purchase', NULL, NULL, NULL, 'Dealer, show or auction where you bought it.', 210, No, 24, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Stamp', 'Notes', 'LongText', 'Notes', 'Comments', NULL, NULL, NULL, 'Anything else worth remembering about this item.', 300, No, 999, NULL, NULL, NULL);

-- Trading cards: sports and game cards.
INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_image_field, m_ctl_align, m_ctl_size) VALUES
  ('Card', 'Trading Cards', 0, Yes, No, 'Name', 'Front', 'R', 0);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Name', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'Player, character or card name.', 0, Yes, 0, 170, -1, 1);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Category', 'ShortText', NULL, NULL, NULL, NULL, 'Baseball
Basketball
Football
Hockey
Soccer
Racing
Wrestling
Magic: The Gathering
Pokemon
Yu-Gi-Oh!
Non-Sport', NULL, 1, Yes, 4, 90, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Year', 'Number', NULL, NULL, NULL, NULL, NULL, NULL, 2, Yes, 1, 45, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Manufacturer', 'ShortText', NULL, NULL, NULL, NULL, 'Topps
Bowman
Upper Deck
Panini
Donruss
Fleer
Score
Leaf
Wizards of the Coast
Konami', NULL, 3, No, 8, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'SetName', 'ShortText', NULL, NULL, 'Set', NULL, NULL, 'Set or series, e.g. 1952 Topps or Base Set.', 4, Yes, 2, 130, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'CardNumber', 'ShortText', NULL, NULL, 'Card #', NULL, NULL, 'Number of the card within its set.', 5, Yes, 3, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Front', 'Image', NULL, NULL, NULL, NULL, NULL, 'Picture of the front.', 6, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Back', 'Image', NULL, NULL, NULL, NULL, NULL, 'Picture of the back.', 7, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Team', 'ShortText', 'Details', 'Subject', NULL, NULL, NULL, NULL, 100, No, 9, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Position', 'ShortText', 'Details', 'Subject', NULL, NULL, NULL, NULL, 101, No, 10, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'RookieCard', 'Bool', 'Details', 'Features', NULL, NULL, NULL, NULL, 102, No, 11, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Autographed', 'Bool', 'Details', 'Features', NULL, NULL, NULL, NULL, 103, No, 12, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Memorabilia', 'Bool', 'Details', 'Features', NULL, NULL, NULL, 'Holds a piece of jersey, bat or other game-used material.', 104, No, 13, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Parallel', 'ShortText', 'Details', 'Features', NULL, NULL, NULL, 'Parallel or insert, e.g. Refractor or Gold.', 105, No, 14, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'SerialNumber', 'ShortText', 'Details', 'Features', 'Serial #', NULL, NULL, 'Serial numbering, e.g. 23/99.', 106, No, 15, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Rarity', 'ShortText', 'Details', 'Features', NULL, NULL, 'Common
Uncommon
Rare
Holo Rare
Ultra Rare
Secret Rare
Mythic Rare
Short Print', NULL, 107, No, 16, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Condition', 'ShortText', 'Collection', 'Grading', NULL, NULL, 'Gem Mint
Mint
Near Mint
Excellent
Very Good
Good
Fair
Poor', NULL, 200, Yes, 5, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Grade', 'NumberF', 'Collection', 'Grading', NULL, NULL, NULL, 'Numeric grade given by the grading service, e.g. 9.5', 201, Yes, 6, 50, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'GradingService', 'ShortText', 'Collection', 'Grading', NULL, NULL, 'PSA
BGS
SGC
CGC
CSG
Raw', 'Service that graded the card, or Raw for an ungraded card.', 202, No, 17, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'CertNumber', 'ShortText', 'Collection', 'Grading', 'Cert #', NULL, NULL, 'Certificate number on the slab.', 203, No, 18, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Owned', 'Bool', 'Collection', 'Holdings', NULL, 'True', NULL, 'Clear it for an item you do not own yet, such as one on your wish list.', 204, No, 19, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Quantity', 'Number', 'Collection', 'Holdings', NULL, '1', NULL, NULL, 205, No, 20, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Location', 'ShortText', 'Collection', 'Holdings', NULL, NULL, NULL, 'Binder, box or case.', 206, No, 21, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Value', 'Number$', 'Collection', 'Holdings', NULL, NULL, NULL, 'What the item would fetch today, as you estimate it.', 207, Yes, 7, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'PurchaseDate', 'DateTime', 'Collection', 'Purchase', NULL, NULL, NULL, 'The day you bought it.', 208, No, 22, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'PurchasePrice', 'Number$', 'Collection', 'Purchase', NULL, NULL, NULL, NULL, 209, No, 23, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'PurchaseSeller', 'ShortText', 'Collection', 'Purchase', NULL, NULL, NULL, 'Dealer, show, pack or auction where you got it.', 210, No, 24, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Card', 'Notes', 'LongText', 'Notes', 'Comments', NULL, NULL, NULL, 'Anything else worth remembering about this item.', 300, No, 999, NULL, NULL, NULL);

-- Music: albums and singles on any medium.
INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_image_field, m_ctl_align, m_ctl_size) VALUES
  ('Music', 'Music', 0, Yes, No, 'Title', 'Cover', 'R', 0);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Artist', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'Performer or band; for classical music the composer.', 0, Yes, 0, 140, -1, 1);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Title', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'Title of the album or single.', 1, Yes, 1, 180, -1, 2);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Format', 'ShortText', NULL, NULL, NULL, NULL, 'CD
Vinyl LP
Vinyl 12" Single
Vinyl 7" Single
Cassette
SACD
DVD-Audio
Blu-ray Audio
8-Track
Reel-to-Reel
Digital
Box Set', NULL, 2, Yes, 3, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Genre', 'ShortText', NULL, NULL, NULL, NULL, 'Blues
Classical
Country
Electronic
Folk
Hip Hop
Jazz
Latin
Metal
Pop
Punk
R&B
Reggae
Rock
Soul
Soundtrack
World', NULL, 3, Yes, 4, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Year', 'Number', NULL, NULL, NULL, NULL, NULL, 'Year of this release.', 4, Yes, 2, 45, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Cover', 'Image', NULL, NULL, NULL, NULL, NULL, 'Picture of the front cover.', 5, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Label', 'ShortText', 'Details', 'Release', NULL, NULL, NULL, 'Record label.', 100, Yes, 5, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'CatalogNumber', 'ShortText', 'Details', 'Release', 'Catalog #', NULL, NULL, 'The label''s catalogue number, e.g. PCS 7027.', 101, No, 7, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Barcode', 'ShortText', 'Details', 'Release', NULL, NULL, NULL, 'Barcode number on the back cover.', 102, No, 8, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Country', 'ShortText', 'Details', 'Release', NULL, NULL, NULL, 'Country of release or pressing.', 103, No, 9, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Pressing', 'ShortText', 'Details', 'Release', NULL, NULL, 'Original
Reissue
Remaster
Limited Edition
Promo
Test Pressing
Bootleg', NULL, 104, No, 10, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Discs', 'Number', 'Details', 'Contents', NULL, NULL, NULL, 'Number of discs or records.', 105, No, 11, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'TrackCount', 'Number', 'Details', 'Contents', 'Tracks', NULL, NULL, NULL, 106, No, 12, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Length', 'Number', 'Details', 'Contents', NULL, NULL, NULL, 'Total playing time in minutes.', 107, No, 13, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Producer', 'ShortText', 'Details', 'Contents', NULL, NULL, NULL, NULL, 108, No, 14, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Owned', 'Bool', 'Personal', 'Collection', NULL, 'True', NULL, 'Clear it for an item you do not own yet, such as one on your wish list.', 200, No, 15, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Condition', 'ShortText', 'Personal', 'Collection', NULL, NULL, 'Mint (M)
Near Mint (NM)
Very Good Plus (VG+)
Very Good (VG)
Good (G)
Fair (F)
Poor (P)', 'Condition of the disc or record.', 201, No, 16, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'SleeveCondition', 'ShortText', 'Personal', 'Collection', 'Sleeve', NULL, 'Mint (M)
Near Mint (NM)
Very Good Plus (VG+)
Very Good (VG)
Good (G)
Fair (F)
Poor (P)', 'Condition of the sleeve, case or inlay.', 202, No, 17, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'MyRating', 'ShortText', 'Personal', 'Collection', NULL, NULL, '1 - Poor
2 - Fair
3 - Good
4 - Very Good
5 - Excellent', 'Your own rating of the album.', 203, Yes, 6, 85, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Location', 'ShortText', 'Personal', 'Collection', NULL, NULL, NULL, 'Where the item is kept: room, shelf, box...', 204, No, 18, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'LoanedTo', 'ShortText', 'Personal', 'Collection', NULL, NULL, NULL, 'Who has borrowed the item. Clear it when it comes back.', 205, No, 19, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Value', 'Number$', 'Personal', 'Collection', NULL, NULL, NULL, 'What the item would fetch today, as you estimate it.', 206, No, 20, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'PurchaseDate', 'DateTime', 'Personal', 'Purchase', NULL, NULL, NULL, 'The day you bought it.', 207, No, 21, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'PurchasePrice', 'Number$', 'Personal', 'Purchase', NULL, NULL, NULL, NULL, 208, No, 22, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'PurchaseStore', 'ShortText', 'Personal', 'Purchase', NULL, NULL, NULL, NULL, 209, No, 23, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'TrackList', 'LongText', 'Notes', 'Tracks', NULL, NULL, NULL, 'One track per line.', 300, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Music', 'Notes', 'LongText', 'Notes', 'Comments', NULL, NULL, NULL, 'Anything else worth remembering about this item.', 301, No, 999, NULL, NULL, NULL);

-- Comics: one record per issue.
INSERT INTO [module] (m_id, m_caption, m_count, m_enabled, m_custom, m_name_field, m_image_field, m_ctl_align, m_ctl_size) VALUES
  ('Comic', 'Comics', 0, Yes, No, 'Title', 'Cover', 'R', 0);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Title', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'Title of the series, e.g. The Amazing Spider-Man.', 0, Yes, 0, 190, -1, 1);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'IssueNumber', 'ShortText', NULL, NULL, 'Issue #', NULL, NULL, 'Issue number as printed, e.g. 129 or 1/2.', 1, Yes, 1, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Publisher', 'ShortText', NULL, NULL, NULL, NULL, 'Marvel
DC
Image
Dark Horse
IDW
Boom! Studios
Dynamite
Archie
Valiant
Oni Press
Fantagraphics', NULL, 2, Yes, 2, 90, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'CoverDate', 'DateTime', NULL, NULL, NULL, NULL, NULL, 'Month and year printed on the cover.', 3, Yes, 3, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Variant', 'ShortText', NULL, NULL, NULL, NULL, NULL, 'Variant cover, e.g. 1:25 incentive or newsstand.', 4, No, 7, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Cover', 'Image', NULL, NULL, NULL, NULL, NULL, 'Picture of the cover.', 5, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Writer', 'ShortText', 'Details', 'Credits', NULL, NULL, NULL, NULL, 100, No, 8, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Artist', 'ShortText', 'Details', 'Credits', NULL, NULL, NULL, 'Penciller.', 101, No, 9, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'CoverArtist', 'ShortText', 'Details', 'Credits', NULL, NULL, NULL, NULL, 102, No, 10, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'StoryArc', 'ShortText', 'Details', 'Issue', NULL, NULL, NULL, NULL, 103, No, 11, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Format', 'ShortText', 'Details', 'Issue', NULL, NULL, 'Single Issue
Annual
One-Shot
Trade Paperback
Hardcover
Graphic Novel
Omnibus
Magazine', NULL, 104, No, 12, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Pages', 'Number', 'Details', 'Issue', NULL, NULL, NULL, NULL, 105, No, 13, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'CoverPrice', 'Number$', 'Details', 'Issue', NULL, NULL, NULL, 'Price printed on the cover.', 106, No, 14, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Barcode', 'ShortText', 'Details', 'Issue', NULL, NULL, NULL, 'Barcode number on the cover.', 107, No, 15, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Grade', 'NumberF', 'Collection', 'Grading', NULL, NULL, NULL, 'Grade on the 10-point scale from 0.5 to 10.0, e.g. 9.4 for Near Mint.', 200, Yes, 4, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'GradingService', 'ShortText', 'Collection', 'Grading', NULL, NULL, 'CGC
CBCS
PGX
Raw', 'Service that graded the comic, or Raw for an ungraded one.', 201, No, 16, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'CertNumber', 'ShortText', 'Collection', 'Grading', 'Cert #', NULL, NULL, 'Certificate number on the slab.', 202, No, 17, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Owned', 'Bool', 'Collection', 'Holdings', NULL, 'True', NULL, 'Clear it for an item you do not own yet, such as one on your wish list.', 203, No, 18, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'KeyIssue', 'Bool', 'Collection', 'Holdings', NULL, NULL, NULL, 'First appearance, origin, death or another milestone.', 204, Yes, 5, 60, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'HasRead', 'Bool', 'Collection', 'Holdings', 'Read', NULL, NULL, NULL, 205, No, 19, 55, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'MyRating', 'ShortText', 'Collection', 'Holdings', NULL, NULL, '1 - Poor
2 - Fair
3 - Good
4 - Very Good
5 - Excellent', 'Your own rating of the issue.', 206, No, 20, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Location', 'ShortText', 'Collection', 'Holdings', NULL, NULL, NULL, 'Long box or shelf.', 207, No, 21, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Value', 'Number$', 'Collection', 'Holdings', NULL, NULL, NULL, 'What the item would fetch today, as you estimate it.', 208, Yes, 6, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'PurchaseDate', 'DateTime', 'Collection', 'Purchase', NULL, NULL, NULL, 'The day you bought it.', 209, No, 22, 80, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'PurchasePrice', 'Number$', 'Collection', 'Purchase', NULL, NULL, NULL, NULL, 210, No, 23, 70, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'PurchaseStore', 'ShortText', 'Collection', 'Purchase', NULL, NULL, NULL, NULL, 211, No, 24, 100, -1, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Description', 'LongText', 'Notes', 'Summary', NULL, NULL, NULL, 'Synopsis of the issue.', 300, No, 999, NULL, NULL, NULL);
INSERT INTO [schema] (s_module, s_field, s_type, s_tab, s_group, s_caption, s_default, s_values, s_notes, s_ctl_pos, s_grid_visible, s_grid_pos, s_grid_width, s_grid_group, s_grid_sort) VALUES
  ('Comic', 'Notes', 'LongText', 'Notes', 'Comments', NULL, NULL, NULL, 'Anything else worth remembering about this item.', 301, No, 999, NULL, NULL, NULL);
