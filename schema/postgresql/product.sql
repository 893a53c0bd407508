-- Product database for PostgreSQL: the nine tables of the application, columns in the order that the
-- import's INSERTs without column lists rely on. Booleans are smallint, since the components write 0/1.

CREATE TABLE project (
  proj_id integer,
  proj_name varchar(255),
  start_date timestamp,
  finish_date timestamp,
  subject varchar(255),
  version integer,
  cost double precision,
  cost_units varchar(255),
  duration integer,
  duration_units varchar(255),
  actual_start timestamp,
  actual_finish timestamp,
  actual_cost double precision,
  percent_complete integer,
  created_on timestamp,
  created_by integer,
  status smallint,
  template smallint,
  cal_id integer,
  PRIMARY KEY (proj_id)
);

CREATE TABLE task (
  proj_id integer,
  task_id integer,
  task_name varchar(255),
  start_date timestamp,
  finish_date timestamp,
  cost double precision,
  duration integer,
  duration_units varchar(255),
  actual_start timestamp,
  actual_finish timestamp,
  actual_cost double precision,
  created_on timestamp,
  notes varchar(255),
  percent_complete integer,
  priority varchar(255),
  parent_id integer,
  constraint_type varchar(255),
  constraint_date timestamp,
  task_level integer,
  PRIMARY KEY (proj_id, task_id)
);

CREATE TABLE resource (
  res_id integer,
  res_name varchar(255),
  password varchar(255),
  res_type_id integer,
  desig_id integer,
  dept_id integer,
  rate double precision,
  overtime_rate double precision,
  rate_units varchar(255),
  available_from timestamp,
  available_to timestamp,
  email varchar(255),
  skills varchar(255),
  create_project smallint,
  createpermit smallint,
  level_id integer,
  PRIMARY KEY (res_id)
);
CREATE INDEX resource_name ON resource (res_name);

CREATE TABLE assignment (
  proj_id integer,
  task_id integer,
  res_id integer,
  percent_assigned integer,
  start_date timestamp,
  finish_date timestamp,
  actual_start timestamp,
  actual_finish timestamp,
  confirmed_flag smallint,
  mail_flag smallint,
  assign_flag smallint,
  assignment_date timestamp,
  assignedres_id integer
);
CREATE INDEX assignment_task ON assignment (proj_id, task_id);

CREATE TABLE task_link (
  proj_id integer,
  task_id integer,
  pred_id integer,
  pred_type varchar(255),
  time_lag integer,
  succ_id integer
);
CREATE INDEX task_link_project ON task_link (proj_id);

CREATE TABLE calendar (
  cal_id integer,
  cal_name varchar(255),
  shift integer,
  PRIMARY KEY (cal_id)
);
CREATE INDEX calendar_name ON calendar (cal_name);

CREATE TABLE calendar_holidays (
  cal_id integer,
  day integer,
  date timestamp,
  from_date timestamp,
  to_date timestamp,
  working smallint,
  notes integer
);
CREATE INDEX calendar_holidays_cal ON calendar_holidays (cal_id);

CREATE TABLE calendar_work (
  cal_id integer,
  day integer,
  working smallint,
  first_start timestamp,
  first_finish timestamp,
  second_start timestamp,
  second_finish timestamp,
  third_start timestamp,
  third_finish timestamp
);
CREATE INDEX calendar_work_cal ON calendar_work (cal_id);

CREATE TABLE progress (
  proj_id integer,
  task_id integer,
  res_id integer,
  date timestamp,
  percent_complete integer,
  no_hours_worked integer,
  remarks varchar(255)
);
CREATE INDEX progress_task ON progress (proj_id, task_id);
